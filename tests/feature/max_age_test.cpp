// MaxAge through the built module: a stale index suspends screening for the
// run (every message passes as if both ends were listed, one line in the log
// and one on standard output say why); a fresh one changes nothing; the
// values the configuration refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/index_fixture.h"
#include "tests/support/record_values.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using Days = std::chrono::duration<long long, std::ratio<86400>>;

// Sets the file's modification time `age` before now.
void MakeOld(const std::string& path, std::filesystem::file_time_type::duration age) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

// The stale-index log line as the module writes it into its 119 bytes: the
// end kept, a path too long for the rest shortened from the left (a long
// temporary folder under Wine; ALongPathIsShortenedFromTheLeftInTheLog
// shows the rule on a path made long on purpose).
std::string StaleLine(const std::string& index, const std::string& age) {
  const std::string head = "!Nodelist index ";
  const std::string end = " is " + age + ": screening suspended";
  if (head.size() + index.size() + end.size() <= 119) return head + index + end;
  const std::size_t room = 119 - head.size() - 3 - end.size();
  return head + "..." + index.substr(index.size() - room) + end;
}

constexpr std::uint32_t kReturn = ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE;
constexpr std::uint32_t kForward = ACTION_UNLISTED | ACTION_REWRITE;
constexpr std::uint32_t kFlagged = ACTION_DEST_UNLISTED | ACTION_UNLISTED;

// One message of each outcome; listed are 2:240/5 and 2:240/6.
struct Message {
  NodeAddress orig, dest;
  std::uint32_t attr;
  // When screened as usual: the action, the attributes, the destination.
  std::uint32_t action, attrAfter;
  NodeAddress destAfter;
};
const Message kMessages[] = {
    {{2, 240, 5, 0}, {2, 240, 6, 0}, 0, kActionBefore, 0, {2, 240, 6, 0}},
    {{2, 240, 5, 0}, {2, 999, 4, 0}, 0, kReturn, ATTR_SENT | ATTR_ORPHAN, {2, 999, 4, 0}},
    {{2, 998, 1, 0}, {2, 240, 5, 0}, 0, kForward, ATTR_SENT | ATTR_ORPHAN, {2, 240, 5, 0}},
    {{2, 998, 1, 0}, {2, 999, 4, 0}, 0, kFlagged, 0, {2, 999, 4, 0}},
    {{2, 240, 5, 0}, {2, 240, 6, 9}, ATTR_CRASH, ACTION_REWRITE, ATTR_CRASH, {2, 240, 6, 0}},
};

TEST(MaxAge, OutcomesWithoutAndWithTheKeyword) {
  struct Case {
    const char* name;
    const char* maxAge;  // the MaxAge line's value; null: no line
    std::filesystem::file_time_type::duration age;
    bool suspended;
    std::string staleLine;  // the log line when suspended
  };
  const Case cases[] = {
      {"no MaxAge, an old index", nullptr, Days(400), false, ""},
      {"a fresh index", "30", Days(10), false, ""},
      {"30 whole days and an hour is not older than 30 days", "30", Days(30) + hours(1), false, ""},
      {"a file's time ahead of the clock", "30", -Days(5), false, ""},
      {"31 whole days", "30", Days(31) + minutes(1), true, "31 days old (MaxAge 30)"},
      {"45 days", "30", Days(45) + hours(2), true, "45 days old (MaxAge 30)"},
      {"one day too many", "1", Days(2) + hours(1), true, "2 days old (MaxAge 1)"},
      {"the largest value", "3650", Days(3651) + hours(1), true, "3651 days old (MaxAge 3650)"},
      {"leading zeros", "007", Days(8) + hours(1), true, "8 days old (MaxAge 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5), Address(2, 240, 6)});
    MakeOld(index, c.age);
    TestHost host;
    host.Init();
    const std::string banner = host.Stdout();
    host.Config({"ListGate", "Nodelist", index});
    if (c.maxAge != nullptr) {
      ASSERT_EQ(host.Config({"ListGate", "MaxAge", c.maxAge}), 0);
    }
    for (const Message& m : kMessages) {
      Netmail message;
      message.header.orig = m.orig;
      message.header.dest = m.dest;
      message.header.attr = m.attr;
      message.block.action = kActionBefore;
      host.Screen(message);
      // Suspended: the message leaves as it came, action field included.
      EXPECT_EQ(Value(message.block.action), c.suspended ? kActionBefore : m.action);
      EXPECT_EQ(Value(message.header.attr), c.suspended ? m.attr : m.attrAfter);
      EXPECT_EQ(FullAddress(message.header.dest), FullAddress(c.suspended ? m.dest : m.destAfter));
    }
    host.Term();
    if (c.suspended) {
      EXPECT_EQ(host.log(), (std::vector<std::string>{StaleLine(index, c.staleLine), "!Remapped: 0 Bounced: 0"}));
      EXPECT_EQ(host.Stdout(), banner + "Warning!  Nodelist index `" + index + "' is " + c.staleLine +
                                   ": screening suspended for this run\n");
      EXPECT_TRUE(host.area().calls().empty());
    } else {
      EXPECT_EQ(host.log().size(), 2 * std::size(kMessages) + 2) << "two lookup lines a message, one remap, the summary";
      EXPECT_EQ(host.log().back(), "!Remapped: 1 Bounced: 2");
      EXPECT_EQ(host.Stdout(), banner);
      EXPECT_EQ(host.area().calls().size(), 10u);
    }
  }
}

// Of several stale indexes the oldest is named; a missing one is dropped as
// usual and has no age; a fresh one does not lift the suspension.
TEST(MaxAge, TheOldestStaleIndexIsNamed) {
  TempDir dir;
  const std::string fresh = WriteIndex(dir / "fresh.ndx", {Address(2, 240, 5)});
  const std::string stale = WriteIndex(dir / "stale.ndx", {Address(2, 240, 5)});
  const std::string older = WriteIndex(dir / "older.ndx", {Address(2, 240, 5)});
  MakeOld(stale, Days(40) + hours(1));
  MakeOld(older, Days(90) + hours(1));
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  for (const std::string& path : {fresh, dir.File("missing.ndx"), stale, older}) host.Config({"ListGate", "Nodelist", path});
  host.Config({"ListGate", "MaxAge", "30"});
  host.Config({"ListGate", "Quiet"});
  Netmail message;
  message.header.orig = Address(2, 998, 1);
  message.header.dest = Address(2, 999, 4);
  message.block.action = kActionBefore;
  host.Screen(message);
  host.Term();
  EXPECT_EQ(Value(message.block.action), kActionBefore);
  // Logged even when Quiet: it says why nothing was screened. Quiet drops the summary.
  EXPECT_EQ(host.log(), std::vector<std::string>{StaleLine(older, "90 days old (MaxAge 30)")});
  EXPECT_EQ(host.Stdout(), banner + "Error!  Nodelist index `" + dir.File("missing.ndx") + "' does not exist!\n" +
                               "Warning!  Nodelist index `" + older +
                               "' is 90 days old (MaxAge 30): screening suspended for this run\n");
}

// The age is looked at once, at the first message (held or not): an index
// that turns stale later in the run changes nothing.
TEST(MaxAge, TheAgeIsLookedAtOnceAtTheStart) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  MakeOld(index, Days(60) + hours(1));
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", index});
  host.Config({"ListGate", "MaxAge", "30"});
  Netmail held;
  held.header.attr = ATTR_HOLD_FOR_PICKUP;
  host.Screen(held);
  MakeOld(index, hours(1));
  for (int i = 0; i < 3; ++i) {
    Netmail message;
    message.header.orig = Address(2, 240, 5);
    message.header.dest = Address(2, 999, 4);
    message.block.action = kActionBefore;
    host.Screen(message);
    EXPECT_EQ(Value(message.block.action), kActionBefore);
  }
  host.Term();
  EXPECT_EQ(host.log(),
            (std::vector<std::string>{StaleLine(index, "60 days old (MaxAge 30)"), "!Remapped: 0 Bounced: 0"}));
}

// The log line keeps its end: a path too long for the 120-byte line loses its
// beginning instead.
TEST(MaxAge, ALongPathIsShortenedFromTheLeftInTheLog) {
  TempDir dir;
  const std::string folder = dir / std::string(70, 'd');
  std::filesystem::create_directory(folder);
  const std::string index = WriteIndex(folder + "/NODEX.NDX", {Address(2, 240, 5)});
  MakeOld(index, Days(100) + hours(1));
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", index});
  host.Config({"ListGate", "MaxAge", "14"});
  host.module().netmail(nullptr);
  host.Term();  // flushes; nothing was screened, so no summary
  const std::string end = " is 100 days old (MaxAge 14): screening suspended";
  ASSERT_EQ(host.log().size(), 1u);
  const std::string& line = host.log()[0];
  EXPECT_EQ(line.size(), 119u);
  const std::string shown = index.substr(index.size() - (119 - std::string("!Nodelist index ...").size() - end.size()));
  EXPECT_EQ(line, "!Nodelist index ..." + shown + end);
  EXPECT_EQ(host.Stdout(), banner + "Warning!  Nodelist index `" + index +
                               "' is 100 days old (MaxAge 14): screening suspended for this run\n");
}

TEST(MaxAge, ValuesThatAreNoNumberOfDaysAreRefusedByName) {
  const std::string tail = "\": whole days from 1 to 3650 expected";
  const char* const values[] = {"0", "00", "3651", "99999999999999999999", "-5", "+5", "30d", "thirty", "1.5", " 30",
                                ""};
  for (const char* value : values) {
    TestHost host;
    host.Init();
    host.Config({"ListGate", "Quiet"});
    EXPECT_EQ(host.Config({"ListGate", "MaxAge", value}), 1) << value;
    EXPECT_EQ(host.log(), std::vector<std::string>{"!Bad MaxAge value \"" + std::string(value) + tail});
  }
  TestHost host;
  host.Init();
  EXPECT_EQ(host.Config({"ListGate", "MaxAge"}), 1) << "no value at all";
  EXPECT_EQ(host.log(), std::vector<std::string>{"!Bad MaxAge value \"" + tail});
  EXPECT_EQ(host.Config({"ListGate", "MAXAGE", std::string(50, '9')}), 1);
  EXPECT_EQ(host.log().back(), "!Bad MaxAge value \"" + std::string(40, '9') + tail);
  EXPECT_EQ(host.Config({"ListGate", "maxage", "1", "days"}), 0) << "further words are ignored";
}

}  // namespace
}  // namespace listgate::testing
