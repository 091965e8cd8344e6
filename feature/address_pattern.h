// Address patterns as tossers write them: "2:240/*", "2:*/*.*", "1:*",
// "*:*/*.*". Each part of an address (zone, net, node, point) is matched on
// its own, against the part's number written in decimal: digits alone name
// that number, "*" stands for any run of digits and "?" for one digit.
// "Z:*" covers a whole zone, its points included; a pattern without a point
// means point 0. No domains ("@fidonet"), no addresses without a zone.
//
// A unit of the module: the standard library only, no heap, no state.
#ifndef LISTGATE_FEATURE_ADDRESS_PATTERN_H
#define LISTGATE_FEATURE_ADDRESS_PATTERN_H

#include <cstddef>

#include "moduleapi/records.h"

namespace listgate {

// A word longer than this is no pattern; nothing past it is read.
inline constexpr std::size_t kPatternTextLimit = 40;
// Room for one part: up to 7 characters and the NUL.
inline constexpr std::size_t kPatternPartSize = 8;

struct AddressPattern {
  // Zone, net, node, point; each 1 to 7 characters of "0-9*?", a number
  // (up to 65535) without leading zeros when it holds digits alone.
  char parts[4][kPatternPartSize];
};

// Reads one pattern from a NUL-terminated word. False when the word is no
// pattern; `pattern` is then left in an unspecified state.
bool ReadAddressPattern(const char* text, AddressPattern& pattern);

// Whether every part of the address matches its part of the pattern.
bool PatternMatches(const AddressPattern& pattern, const NodeAddress& address);

}  // namespace listgate

#endif  // LISTGATE_FEATURE_ADDRESS_PATTERN_H
