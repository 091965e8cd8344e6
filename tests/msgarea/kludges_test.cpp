#include <gtest/gtest.h>

#include "msgarea/kludges.h"
#include "tests/support/packed_value.h"

namespace listgate::msgarea {
namespace {

using testing::Value;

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

// Only an SOH that begins a line begins a control line: the first byte of
// the text, or one after a CR or an LF (blank lines and the LF of a CR LF
// pair included); an SOH inside a line is text.
TEST(KludgesTest, OnlyAnSohThatBeginsALineBeginsAControlLine) {
  struct Case {
    const char* name;
    std::string text;
    std::uint16_t toPoint;
  };
  const Case cases[] = {
      {"first byte", "\x01TOPT 7\rBody\r", 7},
      {"after CR", "Body\r\x01TOPT 7\r", 7},
      {"after LF", "Body\n\x01TOPT 7\n", 7},
      {"after CR LF", "Body\r\n\x01TOPT 7\r\n", 7},
      {"after blank lines", "\n\n\r\r\x01TOPT 7", 7},
      {"inside a line", "Body \x01TOPT 7\r", 0},
      {"inside a control line", "\x01PID: x \x01TOPT 7\r", 0},
      {"behind a tab", "\t\x01TOPT 7\r", 0},
      {"a later one counts", "x\x01TOPT 5\r\x01TOPT 7\r", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadKludges(c.text).toPoint, c.toPoint) << c.name;
    // A rewrite changes the same line that was read, and no other.
    const std::string rewritten = WithDestPoint(c.text, 0);
    EXPECT_EQ(ReadKludges(rewritten).toPoint, 0) << c.name;
    if (c.toPoint == 0) {
      EXPECT_EQ(rewritten, c.text) << c.name;
    }
  }
}

// Split at CR only, a text with LF line ends was one long line: its INTL
// line named no second address, so both zones fell back to ours.
TEST(KludgesTest, KludgesOfTextsWithLfOrCrLfLineEndsAreRead) {
  for (const std::string end : {"\r", "\n", "\r\n"}) {
    const Kludges kludges = ReadKludges("\x01INTL 1:250/3 3:240/5" + end + "\x01" "FMPT 12" + end + "\x01TOPT 7" + end +
                                       "\x01MSGID: 3:240/5.12 1234abcd" + end + "Text" + end);
    ASSERT_TRUE(kludges.intlDest.has_value()) << static_cast<int>(end.back());
    EXPECT_EQ(Value(kludges.intlDest->zone), 1);
    EXPECT_EQ(Value(kludges.intlDest->net), 250);
    EXPECT_EQ(Value(kludges.intlOrig->zone), 3);
    EXPECT_EQ(Value(kludges.intlOrig->node), 5);
    EXPECT_EQ(kludges.fromPoint, 12);
    EXPECT_EQ(kludges.toPoint, 7);
    EXPECT_EQ(kludges.msgid, "3:240/5.12 1234abcd");
  }
}

// With LF line ends a leading TOPT line was the whole text, and removing it
// removed the body too.
TEST(KludgesTest, WithDestPointOnLfLineEndsChangesOnlyTheToptLine) {
  struct Case {
    const char* name;
    std::string text;
    std::uint16_t point;
    std::string expected;
  };
  const Case cases[] = {
      {"removed, LF", "\x01INTL a\n\x01TOPT 9\nBody\n", 0, "\x01INTL a\nBody\n"},
      {"removed first, the body stays", "\x01TOPT 9\nBody\nMore\n", 0, "Body\nMore\n"},
      {"removed, last line without LF", "Body\n\x01TOPT 9", 0, "Body\n"},
      {"changed, keeps its LF", "\x01INTL a\n\x01TOPT 9\nBody\n", 4, "\x01INTL a\n\x01TOPT 4\nBody\n"},
      {"changed, keeps its CR LF", "\x01TOPT 9\r\nBody\r\n", 4, "\x01TOPT 4\r\nBody\r\n"},
      {"mixed line ends", "\x01INTL a\r\x01TOPT 9\nBody\r", 0, "\x01INTL a\rBody\r"},
      {"added with CR", "Body\n", 4, "\x01TOPT 4\rBody\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDestPoint(c.text, c.point), c.expected) << c.name;
}

}  // namespace
}  // namespace listgate::msgarea
