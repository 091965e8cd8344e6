#include "jam/jam_address.h"

#include <charconv>

namespace listgate::jam {
namespace {

std::optional<std::uint16_t> Number16(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > 0xFFFFu) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<JamAddress> ParseJamAddress(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  JamAddress parsed;
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
    parsed.domain = std::string(domain);
    text = text.substr(0, at);
  }
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  const std::size_t dot = text.find('.', slash);
  const std::size_t nodeEnd = dot == std::string_view::npos ? text.size() : dot;
  const auto zone = Number16(text.substr(0, colon));
  const auto net = Number16(text.substr(colon + 1, slash - colon - 1));
  const auto node = Number16(text.substr(slash + 1, nodeEnd - slash - 1));
  const auto point = dot == std::string_view::npos ? std::optional<std::uint16_t>(0) : Number16(text.substr(dot + 1));
  if (!zone || !net || !node || !point) return std::nullopt;
  parsed.address = NodeAddress{*zone, *net, *node, *point};
  return parsed;
}

std::string FormatJamAddress(const NodeAddress& address, std::string_view domain) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  if (!domain.empty()) text += "@" + std::string(domain);
  return text;
}

}  // namespace listgate::jam
