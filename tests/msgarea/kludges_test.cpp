#include <gtest/gtest.h>

#include "msgarea/kludges.h"

namespace listgate::msgarea {
namespace {

TEST(KludgesTest, WithDestPointSetsAddsOrRemovesTheToptLine) {
  struct Case {
    const char* name;
    std::string text;
    std::uint16_t point;
    std::string expected;
  };
  const Case cases[] = {
      {"removed from the middle", "\x01INTL a\r\x01TOPT 9\rBody\r", 0, "\x01INTL a\rBody\r"},
      {"last line without CR", "Body\r\x01TOPT 9", 0, "Body\r"},
      {"CR LF endings keep their LF", "\x01INTL a\r\n\x01TOPT 9\r\nBody\r\n", 0, "\x01INTL a\r\n\nBody\r\n"},
      {"both of two TOPT lines go", "\x01TOPT 9\r\x01TOPT 8\rBody\r", 0, "Body\r"},
      {"changed in place", "\x01INTL a\r\x01TOPT 9\rBody\r", 4, "\x01INTL a\r\x01TOPT 4\rBody\r"},
      {"added when missing", "Body\r", 4, "\x01TOPT 4\rBody\r"},
      {"a look-alike stays", "\x01TOPTX 9\r@TOPT 9\rTOPT 9\r", 0, "\x01TOPTX 9\r@TOPT 9\rTOPT 9\r"},
      {"nothing to remove", "Body\r", 0, "Body\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDestPoint(c.text, c.point), c.expected) << c.name;
}

TEST(KludgesTest, ReadsOnlyControlLines) {
  const Kludges kludges = ReadKludges("INTL 9:9/9 9:9/9\r@TOPT 4\r\x01TOPT 7\r\x01" "FMPT x\r\x01INTL 1:2/3\r");
  EXPECT_FALSE(kludges.intlDest.has_value());  // one address only: not an INTL line to use
  EXPECT_EQ(kludges.toPoint, 7);
  EXPECT_EQ(kludges.fromPoint, 0);
}

}  // namespace
}  // namespace listgate::msgarea
