/*
 * Turns FidoNet address text into numbers and back. Reading goes through ReadAddressParts, whose
 * result ParseAddress accepts only with a zone. Writing goes through NodeChars, which fills a
 * fixed buffer that AddressText and NodeText copy into a string.
 */
#include "fidonet/address.h"

#include <charconv>
#include <system_error>

#include "fidonet/numbers.h"

namespace listgate::fidonet {

std::optional<AddressParts> ReadAddressParts(std::string_view text) {
  AddressParts parts;
  // The domain is cut off first, so that a colon, slash or dot in it is not taken for a mark of
  // the address. parts.domain is a view into the caller's text and must not outlive it.
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    parts.domain = text.substr(at + 1);
    text = text.substr(0, at);
  }
  const std::size_t colon = text.find(':');
  parts.hasZone = colon != std::string_view::npos;
  if (parts.hasZone) {
    const auto zone = ParseDecimal16(text.substr(0, colon));
    if (!zone) return std::nullopt;
    parts.address.zone = *zone;
    text.remove_prefix(colon + 1);
  }
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // Looked for only from the slash on: "2:240/5.1" gives node "5" and point "1".
  const std::size_t dot = text.find('.', slash);
  const auto net = ParseDecimal16(text.substr(0, slash));
  const auto node =
      ParseDecimal16(text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1));
  const auto point = dot == std::string_view::npos ? std::optional<std::uint16_t>(0) : ParseDecimal16(text.substr(dot + 1));
  if (!net || !node || !point) return std::nullopt;
  parts.address.net = *net;
  parts.address.node = *node;
  parts.address.point = *point;
  return parts;
}

std::optional<NodeAddress> ParseAddress(std::string_view text) {
  const std::optional<AddressParts> parts = ReadAddressParts(text);
  // hasZone decides, not a zone of 0: "0:1/2" is an address, "1/2" is not.
  if (!parts || !parts->hasZone) return std::nullopt;
  return parts->address;
}

void AddressChars::Put(std::uint16_t number) {
  // Five digits at most, and kMax leaves room for four numbers and three
  // marks; a number that does not fit is left out whole.
  const std::to_chars_result put = std::to_chars(bytes_ + size_, bytes_ + kMax, number);
  if (put.ec == std::errc()) size_ = static_cast<std::size_t>(put.ptr - bytes_);
}

std::string AddressText(const NodeAddress& address) {
  AddressChars text = NodeChars(address);
  // Point 0 stands for the node itself, so 2:240/5 with point 0 gets no ".0".
  if (address.point != 0) {
    text.Put('.');
    text.Put(address.point);
  }
  return std::string(text.view());
}

std::string NodeText(const NodeAddress& address) { return std::string(NodeChars(address).view()); }

AddressChars NodeChars(const NodeAddress& address) {
  AddressChars text;
  text.Put(address.zone);
  text.Put(':');
  text.Put(address.net);
  text.Put('/');
  text.Put(address.node);
  return text;
}

}  // namespace listgate::fidonet
