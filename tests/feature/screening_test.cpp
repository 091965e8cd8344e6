// Netmail screening through the built module: the outcome of the two lookups,
// crash mail to unlisted points, the log lines, Quiet, held messages and the
// counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/index_fixture.h"
#include "tests/support/record_values.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

// A module configured with one index: nodes 2:240/5, 2:240/6 and 3:30/3, the
// point 2:240/6.7, and points of 2:240/8 without the node itself.
class Screening : public ::testing::Test {
 protected:
  // Each test gets its own directory, index file and host. The index is written before its path
  // goes to the module, because the first message starts the screening and the start looks for the
  // file. A test may still add Config lines of its own before that message.
  void SetUp() override {
    index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5), Address(2, 240, 6), Address(3, 30, 3)},
                       {Address(2, 240, 6, 7), Address(2, 240, 8, 1), Address(2, 240, 8, 2)});
    host.Init();
    host.Config({"ListGate", "Nodelist", index});
  }

  // Members are destroyed in reverse order, so the host goes before the directory that holds its
  // index. Keep dir declared ahead of host.
  TempDir dir;
  TestHost host;
  std::string index;
};

// One message and everything expected of it: the fields it goes in with, the fields it comes out
// with, and its traces in the log and the message area.
struct Outcome {
  const char* name;
  NodeAddress orig, dest;
  std::uint32_t attr;
  std::uint32_t action;       // after the call; kActionBefore when the module gives no answer
  std::uint32_t attrAfter;
  NodeAddress destAfter;
  // Counted as the open calls the message causes on the area, so 1 stands for one notice and 0 for
  // an untouched area.
  int notices;
  // Only the lines this message adds, in order, with the leading @ or ! as part of the text.
  std::vector<std::string> log;
};

// All rows run through one host, one after the other, so its log, area calls and counters add up
// over the table. A new row that remaps or bounces therefore also changes the summary expected at
// the end.
TEST_F(Screening, OutcomeOfTheTwoLookups) {
  const NodeAddress listed = Address(2, 240, 5), other = Address(2, 240, 6), unlisted = Address(2, 240, 99);
  // Bits of the message's own, kept whatever the outcome: Private, and one the
  // module has no use for.
  constexpr std::uint32_t kOwn = ATTR_FILE_UPDATE_REQUEST | ATTR_PRIVATE;
  // With one end unlisted the message gains ATTR_SENT and ATTR_ORPHAN and causes a notice. With
  // both ends unlisted it is only flagged: no ACTION_REWRITE, no new attribute, no notice. Lookups
  // go by node, so 2:240/5.7 counts as listed through 2:240/5, while 2:240/8 stays unlisted
  // although two of its points are in the index. The point matters only for crash mail between
  // listed nodes: 2:240/5.9 is not in the index and becomes 2:240/5, while 2:240/6.7 is and stays.
  const Outcome outcomes[] = {
      {"both listed", listed, other, kOwn, kActionBefore, kOwn, other, 0,
       {"@listed orig address 2:240/5", "@listed dest address 2:240/6"}},
      {"return", listed, unlisted, kOwn | ATTR_CRASH, ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE,
       kOwn | ATTR_CRASH | ATTR_SENT | ATTR_ORPHAN, unlisted, 1,
       {"@listed orig address 2:240/5", "@UNLISTED dest address 2:240/99"}},
      {"forward", unlisted, listed, ATTR_PRIVATE, ACTION_UNLISTED | ACTION_REWRITE,
       ATTR_PRIVATE | ATTR_SENT | ATTR_ORPHAN, listed, 1,
       {"@UNLISTED orig address 2:240/99", "@listed dest address 2:240/5"}},
      {"both unlisted", unlisted, Address(4, 4, 4), ATTR_CRASH, ACTION_DEST_UNLISTED | ACTION_UNLISTED, ATTR_CRASH,
       Address(4, 4, 4), 0, {"@UNLISTED orig address 2:240/99", "@UNLISTED dest address 4:4/4"}},
      {"crash to an unlisted point", listed, Address(2, 240, 5, 9), ATTR_CRASH, ACTION_REWRITE, ATTR_CRASH, listed, 0,
       {"@listed orig address 2:240/5", "@listed dest address 2:240/5",
        "!Remapped crash mail from 2:240/5.9 to 2:240/5"}},
      {"crash to a listed point", listed, Address(2, 240, 6, 7), ATTR_CRASH, kActionBefore, ATTR_CRASH,
       Address(2, 240, 6, 7), 0, {"@listed orig address 2:240/5", "@listed dest address 2:240/6"}},
      {"crash to the node itself", listed, other, ATTR_CRASH, kActionBefore, ATTR_CRASH, other, 0,
       {"@listed orig address 2:240/5", "@listed dest address 2:240/6"}},
      {"no crash to an unlisted point", listed, Address(2, 240, 5, 9), 0, kActionBefore, 0, Address(2, 240, 5, 9), 0,
       {"@listed orig address 2:240/5", "@listed dest address 2:240/5"}},
      {"crash to a point of an unlisted node", listed, Address(2, 240, 99, 3), ATTR_CRASH,
       ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE, ATTR_CRASH | ATTR_SENT | ATTR_ORPHAN,
       Address(2, 240, 99, 3), 1, {"@listed orig address 2:240/5", "@UNLISTED dest address 2:240/99"}},
      {"crash from an unlisted sender", unlisted, Address(2, 240, 5, 9), ATTR_CRASH, ACTION_UNLISTED | ACTION_REWRITE,
       ATTR_CRASH | ATTR_SENT | ATTR_ORPHAN, Address(2, 240, 5, 9), 1,
       {"@UNLISTED orig address 2:240/99", "@listed dest address 2:240/5"}},
      {"sender on an unlisted point of a listed node", Address(2, 240, 5, 7), other, 0, kActionBefore, 0, other, 0,
       {"@listed orig address 2:240/5", "@listed dest address 2:240/6"}},
      {"only points of the node are listed", listed, Address(2, 240, 8), 0,
       ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE, ATTR_SENT | ATTR_ORPHAN, Address(2, 240, 8), 1,
       {"@listed orig address 2:240/5", "@UNLISTED dest address 2:240/8"}},
      {"the same node at both ends", Address(3, 30, 3), Address(3, 30, 3), 0, kActionBefore, 0, Address(3, 30, 3), 0,
       {"@listed orig address 3:30/3", "@listed dest address 3:30/3"}},
  };
  // Marks where the previous message's log lines and area calls ended, so that each row is
  // compared with its own share only.
  std::size_t logged = 0, calls = 0;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.name);
    Netmail message;
    message.header.orig = o.orig;
    message.header.dest = o.dest;
    message.header.attr = o.attr;
    // A value set beforehand tells a module that leaves the field alone from one that stores an
    // answer.
    message.block.action = kActionBefore;
    EXPECT_EQ(host.Screen(message), 0);
    EXPECT_EQ(Value(message.block.action), o.action);
    EXPECT_EQ(Value(message.header.attr), o.attrAfter);
    EXPECT_EQ(FullAddress(message.header.dest), FullAddress(o.destAfter));
    EXPECT_EQ(Value(message.header.orig.point), o.orig.point) << "the origin keeps its point";
    // The new lines run from the old mark to the end. The cast gives the iterator a signed offset.
    const std::vector<std::string> log(host.log().begin() + static_cast<long>(logged), host.log().end());
    EXPECT_EQ(log, o.log);
    logged = host.log().size();
    int opens = 0;
    for (std::size_t i = calls; i < host.area().calls().size(); ++i) {
      // A notice takes several area calls, but only its open is counted.
      opens += host.area().calls()[i].kind == AreaCall::kOpen ? 1 : 0;
    }
    EXPECT_EQ(opens, o.notices);
    calls = host.area().calls().size();
  }
  // The summary line is written by Term, so the checks of the last log line and of the open
  // handles must follow it.
  EXPECT_EQ(host.Term(), 0);
  // The one remap is the crash message to 2:240/5.9. The five bounces are the rows with one notice
  // each; the row with both ends unlisted counts as neither.
  EXPECT_EQ(host.log().back(), "!Remapped: 1 Bounced: 5");
  EXPECT_EQ(host.area().OpenHandles(), 0);
}

// The address lines are put together digit by digit: numbers of one digit,
// of five and a 0 show whole, as a format shows them.
TEST_F(Screening, AddressLinesShowTheNumbersWhole) {
  // The largest 16-bit number fills every field of the origin, and the destination mixes 0 with a
  // two-digit net. Points are left out of these lines: 0:10/0.3 shows as 0:10/0.
  Netmail message;
  message.header.orig = Address(65535, 65535, 65535);
  message.header.dest = Address(0, 10, 0, 3);
  EXPECT_EQ(host.Screen(message), 0);
  const std::vector<std::string> expected = {"@UNLISTED orig address 65535:65535/65535",
                                             "@UNLISTED dest address 0:10/0"};
  EXPECT_EQ(host.log(), expected);
}

// Quiet silences the log and nothing else.
TEST_F(Screening, QuietChangesNothingButTheLog) {
  // SetUp has already configured the index, so this line adds to that configuration and must come
  // before the first message to silence its lines.
  host.Config({"ListGate", "Quiet"});
  Netmail crash;
  crash.header.orig = Address(2, 240, 5);
  crash.header.dest = Address(2, 240, 5, 9);
  crash.header.attr = ATTR_CRASH;
  host.Screen(crash);
  EXPECT_EQ(Value(crash.block.action), ACTION_REWRITE);
  EXPECT_EQ(Value(crash.header.dest.point), 0);
  Netmail bounced;
  bounced.header.orig = Address(2, 240, 5);
  bounced.header.dest = Address(9, 9, 9);
  host.Screen(bounced);
  EXPECT_EQ(Value(bounced.block.action), ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE);
  host.Term();
  // Term runs first, so this also covers the summary, which would otherwise report one remap and
  // one bounce.
  EXPECT_TRUE(host.log().empty());
  // The calls over both messages: the bounce still writes its notice to the area under Quiet.
  EXPECT_EQ(host.area().calls().size(), 5u);
}

// Both ends are unlisted and the message is crash mail to a point, so without the hold attribute
// it would be flagged and logged. Unchanged action, attributes and point show that the hold is
// tested before any of that.
TEST_F(Screening, AHeldMessageIsNotScreenedAtAll) {
  Netmail held;
  held.header.orig = Address(9, 9, 9);
  held.header.dest = Address(8, 8, 8, 1);
  held.header.attr = ATTR_HOLD_FOR_PICKUP | ATTR_CRASH;
  held.block.action = kActionBefore;
  EXPECT_EQ(host.Screen(held), 0);
  EXPECT_EQ(Value(held.block.action), kActionBefore);
  EXPECT_EQ(Value(held.header.attr), ATTR_HOLD_FOR_PICKUP | ATTR_CRASH);
  EXPECT_EQ(Value(held.header.dest.point), 1);
  host.Term();
  EXPECT_TRUE(host.log().empty()) << "no lookup lines and, nothing screened, no summary";
}

// The null record goes straight to the module's entry, since Screen needs a message to pass. A
// record without a header must come back with its action untouched, and neither call may count as
// screened, or Term would log a summary.
TEST_F(Screening, NoRecordOrNoHeaderDoesNothing) {
  EXPECT_EQ(host.module().netmail(nullptr), 0);
  Netmail message;
  message.block.header = nullptr;
  message.block.action = kActionBefore;
  EXPECT_EQ(host.module().netmail(&message.block), 0);
  EXPECT_EQ(Value(message.block.action), kActionBefore);
  host.Term();
  EXPECT_TRUE(host.log().empty());
}

// Both index files are searched for a crash message's point; the walk stops at
// the first file that lists a node, so a later file is not needed.
TEST(ScreeningIndexes, EveryIndexIsAskedInConfigurationOrder) {
  // Both files list the node but only the second lists point 7. A point search that ended at the
  // first file would remap the message to 2:240/5 and set ACTION_REWRITE.
  TempDir dir;
  const std::string first = WriteIndex(dir / "first.ndx", {Address(2, 240, 5)});
  const std::string second = WriteIndex(dir / "second.ndx", {Address(2, 240, 5)}, {Address(2, 240, 5, 7)});
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", first});
  host.Config({"ListGate", "Nodelist", second});
  Netmail crash;
  crash.header.orig = Address(2, 240, 5);
  crash.header.dest = Address(2, 240, 5, 7);
  crash.header.attr = ATTR_CRASH;
  crash.block.action = kActionBefore;
  host.Screen(crash);
  EXPECT_EQ(Value(crash.block.action), kActionBefore) << "the second index lists the point";
  EXPECT_EQ(Value(crash.header.dest.point), 7);
  // With the first file gone, the node is still found in the second.
  std::filesystem::remove(first);
  // The existence check belongs to the first message, which has passed, so the removed file is
  // skipped without a report and the lookup goes on to the second.
  Netmail plain;
  plain.header.orig = Address(2, 240, 5);
  plain.header.dest = Address(2, 240, 5);
  host.Screen(plain);
  EXPECT_EQ(host.log().back(), "@listed dest address 2:240/5");
  EXPECT_TRUE(host.Stdout().find("does not exist") == std::string::npos) << "no report after the start";
}

}  // namespace
}  // namespace listgate::testing
