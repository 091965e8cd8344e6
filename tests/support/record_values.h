// Values of the boundary records as tests state them. Written here, apart from
// the code under test (fidonet::AddressText, PackDateStamp, fidonet::StampOf),
// so that a fault there cannot hide in a comparison.
#ifndef LISTGATE_TESTS_SUPPORT_RECORD_VALUES_H
#define LISTGATE_TESTS_SUPPORT_RECORD_VALUES_H

#include <cstdint>
#include <string>

#include "moduleapi/records.h"

namespace listgate::testing {

// An address with all four numbers, "2:240/5.0": a comparison of two of them
// covers every field and shows both addresses when it fails.
inline std::string FullAddress(const NodeAddress& address) {
  return std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" + std::to_string(address.node) +
         "." + std::to_string(address.point);
}

// The stamp of a local date and time, packed as moduleapi/records.h describes it
// (odd seconds round down).
inline DateStamp Stamp(int year, int month, int day, int hour, int minute, int second) {
  return DateStamp{static_cast<std::uint16_t>(day | (month << 5) | ((year - 1980) << 9)),
                   static_cast<std::uint16_t>((second / 2) | (minute << 5) | (hour << 11))};
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_RECORD_VALUES_H
