// Packing local times into date stamps.
#include <gtest/gtest.h>

#include <ctime>

#include "notices/date_stamp.h"
#include "tests/support/packed_value.h"
#include "tests/support/test_system.h"

namespace listgate {
namespace {

using testing::Value;

// Checks how a local time is packed into a date word and a time word, first against fixed values
// and then against the clock. Local turns calendar values into the std::tm that PackDateStamp
// takes, whose years count from 1900 and months from 0, so 1995 and 3 become 95 and 2. Fields it
// doesn't set stay zero.
std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(DateStamp, PacksLikeTheFatFileSystem) {
  struct Case {
    std::tm local;
    std::uint16_t date, time;
  };
  // For the first case the date is 15 * 512 + 3 * 32 + 14 = 7790, or 0x1E6E, and the time 13 *
  // 2048 + 45 * 32 + 9 / 2 = 28068, or 0x6DA4.
  const Case cases[] = {
      {Local(1995, 3, 14, 13, 45, 9), 0x1E6E, 0x6DA4},   // odd seconds round down
      {Local(2107, 12, 31, 23, 59, 58), 0xFF9F, 0xBF7D},  // the last moment a stamp holds
      {Local(1980, 1, 1, 0, 0, 0), 0x0021, 0x0000},       // the first
      {Local(2026, 12, 16, 23, 59, 60), 0x5D90, 0xBF7E},  // a leap second gives 30
  };
  for (const Case& c : cases) {
    const DateStamp stamp = PackDateStamp(c.local);
    EXPECT_EQ(Value(stamp.date), c.date);
    EXPECT_EQ(Value(stamp.time), c.time);
  }
}

TEST(DateStamp, StampNowMatchesTheLocalClock) {
  DateStamp stamp{0xFFFF, 0xFFFF};
  const std::time_t before = std::time(nullptr);
  StampNow(&stamp);
  const std::time_t after = std::time(nullptr);
  const std::tm a = testing::LocalTimeOf(before), b = testing::LocalTimeOf(after);
  // The clock may tick during StampNow, so the stamp may match either reading, but date and time
  // must come from the same one.
  const DateStamp first = PackDateStamp(a), last = PackDateStamp(b);
  EXPECT_TRUE((stamp.date == first.date && stamp.time == first.time) ||
              (stamp.date == last.date && stamp.time == last.time));
}

}  // namespace
}  // namespace listgate
