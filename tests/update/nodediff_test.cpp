/*
 * Runs ApplyNodediff on whole lists and diffs held in strings and compares the rebuilt list, or
 * the refusal text, to the byte. One test chains two weekly diffs, one runs small command scripts
 * on a short list, and one checks that a diff that does not fit yields a message and an empty
 * list.
 */
#include "update/nodediff.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/weekly_lists.h"

namespace listgate::update {
namespace {

using testing::ThreeWeeks;

TEST(Nodediff, AWeeksDiffMakesNextWeeksListByteForByte) {
  const ThreeWeeks weeks;
  const DiffResult first = ApplyNodediff(weeks.list352, weeks.diff359);
  ASSERT_TRUE(first.applied) << first.error;
  EXPECT_EQ(first.list, weeks.list359);
  // Applied to the list just made, not to the fixture's list359, so an error in the first result
  // would carry into the second.
  const DiffResult second = ApplyNodediff(first.list, weeks.diff001);
  ASSERT_TRUE(second.applied) << second.error;
  EXPECT_EQ(second.list, weeks.list001);
}

TEST(Nodediff, CommandsCopyDeleteAndAddLines) {
  const std::string old = ";H1\r\na\r\nb\r\nc\r\nd\x1a";
  struct Case {
    const char* diff;
    const char* result;
  };
  // The diff's opening line is matched, not copied: it uses up no line of the list, so the
  // commands still have to account for ;H1. In the second case C1 copies ;H1, D2 drops a and b, A2
  // adds x and y, and C2 copies c and d.
  const Case cases[] = {
      {";H1\r\nD1\r\nA1\r\n;H2\r\nC4\r\n", ";H2\r\na\r\nb\r\nc\r\nd\r\n\x1a"},
      {";H1\r\nC1\r\nD2\r\nA2\r\nx\r\ny\r\nC2\r\n", ";H1\r\nx\r\ny\r\nc\r\nd\r\n\x1a"},
      {";H1\nc 2\nd 1\na 1\nz\nC2\n", ";H1\r\na\r\nz\r\nc\r\nd\r\n\x1a"},  // LF line ends, lower case, blanks
      {";H1\r\nC5\r\nA1\r\ne\r\n\x1a", ";H1\r\na\r\nb\r\nc\r\nd\r\ne\r\n\x1a"},
      {";H1\r\nC3\r\nD2\r\n", ";H1\r\na\r\nb\r\n\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diff);
    const DiffResult result = ApplyNodediff(old, c.diff);
    ASSERT_TRUE(result.applied) << result.error;
    EXPECT_EQ(result.list, c.result);
  }
}

TEST(Nodediff, ADiffThatDoesNotFitTheListIsRefused) {
  const std::string old = ";H1 : 1\r\na\r\nb\r\n\x1a";
  struct Case {
    const char* diff;
    const char* error;
  };
  const Case cases[] = {
      {";H0 : 1\r\nC3\r\n", "its first line is not the list's first line (it applies to another list)"},
      {";H1 : 1\r\nC4\r\n", "line 2: runs past the end of the list"},
      {";H1 : 1\r\nC1\r\nD3\r\n", "line 3: runs past the end of the list"},
      {";H1 : 1\r\nC3\r\nA2\r\nx\r\n", "line 3: the diff ends before its added lines do"},
      {";H1 : 1\r\nC2\r\n", "the diff ends before the list does (at its line 3)"},
      {";H1 : 1\r\nC1\r\nX1\r\nC2\r\n", "line 3: not a command (An, Cn or Dn): 'X1'"},
      {";H1 : 1\r\nC\r\n", "line 2: not a command (An, Cn or Dn): 'C'"},
      {";H1 : 1\r\nC1x\r\n", "line 2: not a command (An, Cn or Dn): 'C1x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diff);
    const DiffResult result = ApplyNodediff(old, c.diff);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(result.error, c.error);
    EXPECT_TRUE(result.list.empty());
  }
}

}  // namespace
}  // namespace listgate::update
