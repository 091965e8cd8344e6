/*
 * Packs a broken-down time into two 16-bit words, date and time, and stamps the current moment
 * through the same packing.
 */
#include "notices/date_stamp.h"

#include "platform/platform.h"

namespace listgate {

DateStamp PackDateStamp(const std::tm& local) {
  // Masking keeps an out-of-range value out of its neighbours' bits. 15 March 2024 gives 15 + (3
  // << 5) + (44 << 9) = 22639.
  const auto bits = [](int value, unsigned width, unsigned shift) {
    return static_cast<unsigned>((static_cast<unsigned>(value) & ((1u << width) - 1)) << shift);
  };
  DateStamp stamp;
  stamp.date = static_cast<std::uint16_t>(bits(local.tm_mday, 5, 0) | bits(local.tm_mon + 1, 4, 5) |
                                          bits(local.tm_year + 1900 - 1980, 7, 9));
  stamp.time = static_cast<std::uint16_t>(bits(local.tm_sec / 2, 5, 0) | bits(local.tm_min, 6, 5) |
                                          bits(local.tm_hour, 5, 11));
  return stamp;
}

void StampNow(DateStamp* stamp) {
  std::tm local{};
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1) || !platform::LocalTime(now, local)) {
    // Clears whatever a failed conversion left behind; month 0 is January.
    local = std::tm{};
    local.tm_mday = 1;
    local.tm_year = 80;
  }
  *stamp = PackDateStamp(local);
}

}  // namespace listgate
