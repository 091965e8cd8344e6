#include "jam/jam_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace listgate::jam {
namespace {

DateStamp Stamp(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  return DateStamp{static_cast<std::uint16_t>(day | month << 5 | (year - 1980) << 9),
                   static_cast<std::uint16_t>(second / 2 | minute << 5 | hour << 11)};
}

struct TimeCase {
  std::uint32_t jam;  // Unix seconds of the wall clock read as UTC
  DateStamp stamp;
};

TEST(JamTimeTest, WallClockBothWays) {
  const TimeCase cases[] = {
      {1797242400, Stamp(2026, 12, 14, 10, 0, 0)},   // the packet date crashmail stored
      {315532800, Stamp(1980, 1, 1, 0, 0, 0)},       // the first packed moment
      {951782400, Stamp(2000, 2, 29, 0, 0, 0)},      // a leap day of a century year
      {4107542398, Stamp(2100, 2, 28, 23, 59, 58)},  // 2100 is no leap year
      {4107542400, Stamp(2100, 3, 1, 0, 0, 0)},
      {4294967294, Stamp(2106, 2, 7, 6, 28, 14)},    // the last even second JAM holds
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(JamTimeOfStamp(c.stamp), c.jam) << c.jam;
    const DateStamp stamp = StampOfJamTime(c.jam);
    EXPECT_EQ(stamp.date, c.stamp.date) << c.jam;
    EXPECT_EQ(stamp.time, c.stamp.time) << c.jam;
  }
}

TEST(JamTimeTest, OddSecondsRoundDown) {
  EXPECT_EQ(StampOfJamTime(1797242459).time, Stamp(2026, 12, 14, 10, 0, 58).time);
}

TEST(JamTimeTest, BeforeThePackingBeginsIsTheZeroStamp) {
  EXPECT_EQ(StampOfJamTime(315532799).date, 0);
  EXPECT_EQ(StampOfJamTime(0).time, 0);
}

TEST(JamTimeTest, StampsOfNoRealMomentAreNoDate) {
  const DateStamp invalid[] = {
      Stamp(2026, 2, 29, 0, 0, 0),    // 2026 is no leap year
      Stamp(2026, 4, 31, 0, 0, 0),
      Stamp(2026, 13, 1, 0, 0, 0),
      Stamp(2026, 0, 1, 0, 0, 0),
      Stamp(2026, 1, 0, 0, 0, 0),
      Stamp(2026, 1, 1, 24, 0, 0),
      Stamp(2026, 1, 1, 0, 60, 0),
      Stamp(2026, 1, 1, 0, 0, 60),
      Stamp(2106, 2, 7, 6, 28, 16),   // past what 32 bits hold
      DateStamp{0, 0},
  };
  for (const DateStamp& stamp : invalid) EXPECT_EQ(JamTimeOfStamp(stamp), 0u) << stamp.date << " " << stamp.time;
  EXPECT_NE(JamTimeOfStamp(Stamp(2024, 2, 29, 0, 0, 0)), 0u);
}

// The wall clock of the process's zone, stored as if it were UTC: one hour
// east of UTC, 09:00 UTC is stored as 10:00.
TEST(JamTimeTest, LocalTimeIsStoredAsIfItWereUtc) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("TZ", "UTC-1", 1);
  ::tzset();
  EXPECT_EQ(JamTimeOfLocal(1797238800), 1797242400u);  // 2026-12-14 09:00:00 UTC
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  EXPECT_EQ(JamTimeOfLocal(1797238800), 1797238800u);
  if (saved != nullptr) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace listgate::jam
