// Exempt through the built module: the outcome of each message without and
// with the keyword, the log lines, and the patterns the configuration refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/index_fixture.h"
#include "tests/support/record_values.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

// Listed: the nodes 2:240/5 and 2:240/6, and the point 2:240/6.7.
std::string WriteTestIndex(const TempDir& dir) {
  return WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5), Address(2, 240, 6)}, {Address(2, 240, 6, 7)});
}

// An empty list gives the bare line "ListGate Exempt", which the refusal test uses for a line with
// no pattern at all.
std::vector<std::string> ExemptLine(const std::vector<std::string>& patterns) {
  std::vector<std::string> words = {"ListGate", "Exempt"};
  words.insert(words.end(), patterns.begin(), patterns.end());
  return words;
}

// What became of one message.
struct Result {
  std::uint32_t action;
  // Read back from the header after screening, so that a remapped crash destination shows here.
  NodeAddress dest;
  int calls;  // area calls: 5 for a notice stored
  // Everything this host logged, configuration included, in the order it was logged.
  std::vector<std::string> log;
};

// Screens one message on a host of its own, so that no pattern or log line of one run reaches the
// next. The result is taken before FEATURETERM is called, so its log holds no summary line.
Result ScreenOne(const std::string& index, const std::vector<std::string>& exemptWords, NodeAddress orig,
                 NodeAddress dest, std::uint32_t attr) {
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", index});
  // Empty means that no Exempt line is given at all. A bare Exempt line would be something else:
  // the configuration answers it with 1.
  if (!exemptWords.empty()) {
    EXPECT_EQ(host.ConfigWords(ExemptLine(exemptWords)), 0);
  }
  Netmail message;
  message.header.orig = orig;
  message.header.dest = dest;
  message.header.attr = attr;
  // Set beforehand so that a message left alone can be told by its action: it must come back with
  // this same value.
  message.block.action = kActionBefore;
  host.Screen(message);
  return Result{message.block.action, message.header.dest, static_cast<int>(host.area().calls().size()), host.log()};
}

// Only the recipient is unlisted: a notice goes back to the sender.
constexpr std::uint32_t kReturn = ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE;
// Only the sender is unlisted. The recipient's own bit stays clear, but a notice is stored here
// too.
constexpr std::uint32_t kForward = ACTION_UNLISTED | ACTION_REWRITE;
// Both ends are unlisted: the action is flagged without ACTION_REWRITE, and no notice is written
// (0 area calls).
constexpr std::uint32_t kFlagged = ACTION_DEST_UNLISTED | ACTION_UNLISTED;

// Each message is screened twice, and the run without the keyword is the baseline: it shows that a
// changed outcome comes from the pattern and not from the addresses.
TEST(Exempt, OutcomesWithoutAndWithTheKeyword) {
  TempDir dir;
  const std::string index = WriteTestIndex(dir);
  struct Case {
    const char* name;
    std::vector<std::string> patterns;
    NodeAddress orig, dest;
    std::uint32_t attr;
    Result without, with;
  };
  const NodeAddress listed = Address(2, 240, 5), unlistedFrom = Address(2, 998, 1), unlistedTo = Address(2, 999, 4);
  // An exempt address is logged as @exempt in place of its lookup line, and with its point:
  // 2:998/1.3 appears whole, where the lookup line says 2:998/1. A pattern without a point covers
  // the node's points as well, so 2:998/1 exempts 2:998/1.3, while 2:998/1.3 does not exempt
  // 2:998/1.4.
  const Case cases[] = {
      {"sender's net exempt", {"2:998/*"}, unlistedFrom, listed, 0,
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}},
       {kActionBefore, listed, 0, {"@exempt orig address 2:998/1", "@listed dest address 2:240/5"}}},
      {"recipient exempt by its address", {"2:999/4"}, listed, unlistedTo, 0,
       {kReturn, unlistedTo, 5, {"@listed orig address 2:240/5", "@UNLISTED dest address 2:999/4"}},
       {kActionBefore, unlistedTo, 0, {"@listed orig address 2:240/5", "@exempt dest address 2:999/4"}}},
      {"both unlisted, only the recipient exempt: a forward notice", {"2:999/*"}, unlistedFrom, unlistedTo, 0,
       {kFlagged, unlistedTo, 0, {"@UNLISTED orig address 2:998/1", "@UNLISTED dest address 2:999/4"}},
       {kForward, unlistedTo, 5, {"@UNLISTED orig address 2:998/1", "@exempt dest address 2:999/4"}}},
      {"both unlisted, the zone exempt", {"2:*"}, unlistedFrom, unlistedTo, 0,
       {kFlagged, unlistedTo, 0, {"@UNLISTED orig address 2:998/1", "@UNLISTED dest address 2:999/4"}},
       {kActionBefore, unlistedTo, 0, {"@exempt orig address 2:998/1", "@exempt dest address 2:999/4"}}},
      {"a sender's point, its node exempt", {"2:998/1"}, Address(2, 998, 1, 3), listed, 0,
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}},
       {kActionBefore, listed, 0, {"@exempt orig address 2:998/1.3", "@listed dest address 2:240/5"}}},
      {"a sender's point exempt by itself", {"2:998/1.3"}, Address(2, 998, 1, 3), listed, 0,
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}},
       {kActionBefore, listed, 0, {"@exempt orig address 2:998/1.3", "@listed dest address 2:240/5"}}},
      {"another point of that node is not", {"2:998/1.3"}, Address(2, 998, 1, 4), listed, 0,
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}},
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}}},
      {"crash to an unlisted point whose node matches (the sender too)", {"2:240/5"}, listed, Address(2, 240, 5, 9),
       ATTR_CRASH,
       {ACTION_REWRITE, listed, 0,
        {"@listed orig address 2:240/5", "@listed dest address 2:240/5", "!Remapped crash mail from 2:240/5.9 to 2:240/5"}},
       {kActionBefore, Address(2, 240, 5, 9), 0, {"@exempt orig address 2:240/5", "@exempt dest address 2:240/5.9"}}},
      {"crash to an unlisted point exempt by itself", {"2:240/5.9"}, listed, Address(2, 240, 5, 9), ATTR_CRASH,
       {ACTION_REWRITE, listed, 0,
        {"@listed orig address 2:240/5", "@listed dest address 2:240/5", "!Remapped crash mail from 2:240/5.9 to 2:240/5"}},
       {kActionBefore, Address(2, 240, 5, 9), 0, {"@listed orig address 2:240/5", "@exempt dest address 2:240/5.9"}}},
      {"crash to another point of that node", {"2:240/5.9"}, listed, Address(2, 240, 5, 8), ATTR_CRASH,
       {ACTION_REWRITE, listed, 0,
        {"@listed orig address 2:240/5", "@listed dest address 2:240/5", "!Remapped crash mail from 2:240/5.8 to 2:240/5"}},
       {ACTION_REWRITE, listed, 0,
        {"@listed orig address 2:240/5", "@listed dest address 2:240/5", "!Remapped crash mail from 2:240/5.8 to 2:240/5"}}},
      {"a listed address matched: no lookup", {"2:240/*"}, listed, Address(2, 240, 6), 0,
       {kActionBefore, Address(2, 240, 6), 0, {"@listed orig address 2:240/5", "@listed dest address 2:240/6"}},
       {kActionBefore, Address(2, 240, 6), 0, {"@exempt orig address 2:240/5", "@exempt dest address 2:240/6"}}},
      {"no pattern matches", {"3:*", "2:998/2", "2:99?/*.1"}, unlistedFrom, listed, 0,
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}},
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}}},
      {"the second pattern of a line matches", {"3:*", "*:998/*"}, unlistedFrom, listed, 0,
       {kForward, listed, 5, {"@UNLISTED orig address 2:998/1", "@listed dest address 2:240/5"}},
       {kActionBefore, listed, 0, {"@exempt orig address 2:998/1", "@listed dest address 2:240/5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool withKeyword : {false, true}) {
      const Result got = ScreenOne(index, withKeyword ? c.patterns : std::vector<std::string>{}, c.orig, c.dest,
                                   c.attr);
      const Result& expected = withKeyword ? c.with : c.without;
      EXPECT_EQ(Value(got.action), expected.action) << "with Exempt: " << withKeyword;
      // The crash cases turn on this: without a matching pattern 2:240/5.9 becomes 2:240/5, and
      // with one the point must still be there.
      EXPECT_EQ(FullAddress(got.dest), FullAddress(expected.dest)) << "with Exempt: " << withKeyword;
      EXPECT_EQ(got.calls, expected.calls) << "with Exempt: " << withKeyword;
      // The whole log is compared, so an extra line or the recipient's line before the sender's
      // fails too.
      EXPECT_EQ(got.log, expected.log) << "with Exempt: " << withKeyword;
    }
  }
}

TEST(Exempt, QuietLeavesOutTheExemptLines) {
  TempDir dir;
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", WriteTestIndex(dir)});
  host.Config({"ListGate", "Quiet"});
  EXPECT_EQ(host.Config({"ListGate", "exempt", "2:998/*"}), 0);
  Netmail message;
  message.header.orig = Address(2, 998, 1);
  message.header.dest = Address(2, 240, 5);
  message.block.action = kActionBefore;
  host.Screen(message);
  host.Term();
  // Shows that the pattern was in force: without it the unlisted sender 2:998/1 would give
  // kForward, and the empty log alone would not tell the two apart.
  EXPECT_EQ(Value(message.block.action), kActionBefore);
  EXPECT_TRUE(host.log().empty());
}

TEST(Exempt, PatternsThatCannotBeReadAreRefusedByName) {
  // Begins with the quote that closes the pattern, so each expected line is the opening, the
  // pattern as shown, and this.
  const std::string tail = "\": expected zone:net/node[.point], * and ? within parts";
  struct Case {
    std::vector<std::string> words;  // after "ListGate Exempt"
    std::string line;
  };
  const Case cases[] = {
      {{}, "!Bad Exempt pattern \"" + tail},
      {{"240/5"}, "!Bad Exempt pattern \"240/5" + tail},
      {{"2:240"}, "!Bad Exempt pattern \"2:240" + tail},
      {{"2:240/5@fidonet"}, "!Bad Exempt pattern \"2:240/5@fidonet" + tail},
      {{"2:65536/1"}, "!Bad Exempt pattern \"2:65536/1" + tail},
      {{"*"}, "!Bad Exempt pattern \"*" + tail},
      {{"2:240/*", "2:240/x", "1:*"}, "!Bad Exempt pattern \"2:240/x" + tail},
      {{std::string(60, '1')}, "!Bad Exempt pattern \"" + std::string(40, '1') + tail},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.Init();
    // Quiet must not silence a refusal.
    host.Config({"ListGate", "Quiet"});
    EXPECT_EQ(host.ConfigWords(ExemptLine(c.words)), 1) << c.line;
    EXPECT_EQ(host.log(), std::vector<std::string>{c.line});
  }
}

// A line with a pattern that cannot be read keeps none of its patterns.
TEST(Exempt, ARefusedLineAddsNoPattern) {
  TempDir dir;
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", WriteTestIndex(dir)});
  // The good pattern comes first, so it has already been read when 2:998/ turns out to be bad.
  EXPECT_EQ(host.Config({"ListGate", "Exempt", "2:998/*", "2:998/"}), 1);
  Netmail message;
  message.header.orig = Address(2, 998, 1);
  message.header.dest = Address(2, 240, 5);
  host.Screen(message);
  EXPECT_EQ(Value(message.block.action), kForward);
}

// 64 patterns in all, over any number of lines: each one past them is
// ignored with a line that names it, and the line is still taken.
TEST(Exempt, APatternBeyondTheSixtyFourthIsIgnoredAndLogged) {
  TempDir dir;
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", WriteTestIndex(dir)});
  for (int net = 1; net <= 60; ++net) EXPECT_EQ(host.Config({"ListGate", "Exempt", "3:" + std::to_string(net) + "/*"}), 0);
  EXPECT_TRUE(host.log().empty());
  // The first four patterns take places 61 to 64. The last two find no room, yet the answer stays
  // 0, unlike the 1 for a pattern that cannot be read.
  EXPECT_EQ(host.Config({"ListGate", "Exempt", "4:1/1", "4:1/2", "4:1/3", "4:1/4", "2:998/*", "2:999/*"}), 0);
  EXPECT_EQ(host.log(), (std::vector<std::string>{"!Too many Exempt patterns (64 at most), ignored: 2:998/*",
                                                  "!Too many Exempt patterns (64 at most), ignored: 2:999/*"}));
  Netmail message;
  // The sender matches the last pattern kept and the recipient the first one dropped, so one
  // message checks both sides of the limit. An exempt sender counts as listed, hence a return
  // notice for the unlisted recipient.
  message.header.orig = Address(4, 1, 4);
  message.header.dest = Address(2, 998, 1);
  message.block.action = kActionBefore;
  host.Screen(message);
  EXPECT_EQ(Value(message.block.action), kReturn) << "4:1/4, the 64th, is exempt; 2:998/*, the 65th, is not";
  EXPECT_EQ(host.log().back(), "@UNLISTED dest address 2:998/1");
  // Counted from the end because the two "Too many" lines are already in the log; the sender's
  // line comes just before the recipient's.
  EXPECT_EQ(host.log()[host.log().size() - 2], "@exempt orig address 4:1/4");
}

}  // namespace
}  // namespace listgate::testing
