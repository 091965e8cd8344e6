// FidoNet addresses as text, "zone:net/node[.point]" (FTS-4001 notation).
#ifndef LISTGATE_FIDONET_ADDRESS_H
#define LISTGATE_FIDONET_ADDRESS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate::fidonet {

// An address as it was written: some places leave the zone out (a Boss line
// "Boss,240/5" of a partial list) or add "@domain".
struct AddressParts {
  NodeAddress address{};     // zone 0 when it was left out; point 0 when absent
  bool hasZone = false;
  std::string_view domain;   // after "@", empty when there is none
};

// Reads "[zone:]net/node[.point][@domain]", each number 0-65535 in decimal
// digits. Nothing for any other text.
std::optional<AddressParts> ReadAddressParts(std::string_view text);

// A whole address "zone:net/node[.point]" with its zone; a "@domain" after it
// is allowed and dropped.
std::optional<NodeAddress> ParseAddress(std::string_view text);

// An address's text held in place, for the lines and hashes made for every
// message, where a string for each would cost an allocation.
class AddressChars {
 public:
  // "65535:65535/65535.65535"
  static constexpr std::size_t kMax = 23;
  std::string_view view() const { return {bytes_, size_}; }
  // Past kMax, nothing more is put.
  void Put(char c) {
    if (size_ < kMax) bytes_[size_++] = c;
  }
  void Put(std::uint16_t number);

 private:
  char bytes_[kMax];
  std::size_t size_ = 0;
};

// "zone:net/node", and ".point" when the point is not 0.
std::string AddressText(const NodeAddress& address);

// "zone:net/node", the point left out whatever it is.
std::string NodeText(const NodeAddress& address);
AddressChars NodeChars(const NodeAddress& address);

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_ADDRESS_H
