#include "jam/jam_address.h"

#include "fidonet/address.h"

namespace listgate::jam {

std::optional<JamAddress> ParseJamAddress(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The notation is FidoNet's; JAM only insists on the zone, and on a domain
  // that is a word when "@" is there.
  const std::optional<fidonet::AddressParts> parts = fidonet::ReadAddressParts(text);
  if (!parts || !parts->hasZone) return std::nullopt;
  const bool hasAt = text.find('@') != std::string_view::npos;
  if (hasAt && (parts->domain.empty() || parts->domain.find_first_of(" \t\r\n") != std::string_view::npos)) {
    return std::nullopt;
  }
  return JamAddress{parts->address, std::string(parts->domain)};
}

std::string FormatJamAddress(const NodeAddress& address, std::string_view domain) {
  std::string text = fidonet::AddressText(address);
  if (!domain.empty()) text += "@" + std::string(domain);
  return text;
}

}  // namespace listgate::jam
