// The DateTime text of a message header and the packed DateStamp.
#include <gtest/gtest.h>

#include <optional>

#include "fidonet/fido_date.h"
#include "tests/support/record_values.h"

namespace listgate::fidonet {
namespace {

using testing::Stamp;

// The stamp keeps seconds in steps of two, so 13:45:09 is stored as 13:45:08 and written back that
// way. Two-digit years turn at 80: 80 is 1980 and 79 is 2079. The form with a weekday has no
// seconds and gets 0.
TEST(FidoDateTest, BothDateTimeFormsAreReadAndTheFirstIsWritten) {
  struct Case {
    const char* text;
    std::optional<DateStamp> stamp;
  };
  const Case cases[] = {
      {"14 Mar 95  13:45:09", Stamp(1995, 3, 14, 13, 45, 8)},
      {"01 Jan 00  00:00:00", Stamp(2000, 1, 1, 0, 0, 0)},
      {"31 Dec 79  23:59:59", Stamp(2079, 12, 31, 23, 59, 58)},
      {"01 Jan 80  00:00:00", Stamp(1980, 1, 1, 0, 0, 0)},
      {"Mon  1 Jan 86 02:34", Stamp(1986, 1, 1, 2, 34, 0)},
      {"Tue 14 Mar 95 13:45", Stamp(1995, 3, 14, 13, 45, 0)},
      {"14 Foo 95  13:45:09", std::nullopt},
      {"32 Mar 95  13:45:09", std::nullopt},
      {"14 Mar 95  24:00:00", std::nullopt},
      {"14 Mar 1995  13:45:09", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseFidoDate(c.text);
    // Must hold before the comparison below, which dereferences both optionals once the text has
    // parsed.
    ASSERT_EQ(parsed.has_value(), c.stamp.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->date, c.stamp->date) << c.text;
      EXPECT_EQ(parsed->time, c.stamp->time) << c.text;
    }
  }
  EXPECT_EQ(FormatFidoDate(Stamp(1995, 3, 14, 13, 45, 8)).value(), "14 Mar 95  13:45:08");
  EXPECT_EQ(FormatFidoDate(Stamp(2007, 11, 2, 9, 5, 0)).value(), "02 Nov 07  09:05:00");
  // An all-zero stamp has month 0 and day 0, which is no date, so there is no text for it.
  EXPECT_FALSE(FormatFidoDate(DateStamp{0, 0}).has_value());
}

// The text must come back unchanged, which needs the first of the two forms and an even second.
TEST(FidoDateTest, TheFirstDateIsAValidDateTime) {
  const std::optional<DateStamp> first = ParseFidoDate(kFirstFidoDate);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(FormatFidoDate(*first).value(), kFirstFidoDate);
}

}  // namespace
}  // namespace listgate::fidonet
