// The address text of the OADDRESS and DADDRESS subfields:
// "zone:net/node[.point][@domain]", ".point" left out for point 0, "@domain"
// left out when the domain is not known.
#ifndef LISTGATE_JAM_JAM_ADDRESS_H
#define LISTGATE_JAM_JAM_ADDRESS_H

#include <optional>
#include <string>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate::jam {

struct JamAddress {
  NodeAddress address{};
  std::string domain;  // empty when the text names none
};

// Reads the text of an address subfield. Each number is decimal, 0-65535;
// a domain is at least one character and holds no blank. Blanks around the
// whole text are ignored; anything else gives nothing.
std::optional<JamAddress> ParseJamAddress(std::string_view text);

// "2:240/5", "2:240/5.7", "2:240/5.7@fidonet".
std::string FormatJamAddress(const NodeAddress& address, std::string_view domain = {});

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_ADDRESS_H
