// The start of screening at the first message: no index configured, index
// files missing, empty paths and directories.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/index_fixture.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

void Route(Netmail& message, NodeAddress orig, NodeAddress dest) {
  message.header.orig = orig;
  message.header.dest = dest;
}

TEST(Start, WithoutAnyNodelistScreeningIsOffForTheRun) {
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  for (int i = 0; i < 3; ++i) {
    Netmail message;
    Route(message, Address(1, 1, 1), Address(2, 2, 2));
    message.block.action = kActionBefore;
    EXPECT_EQ(host.Screen(message), 0);
    EXPECT_EQ(Value(message.block.action), kActionBefore);
  }
  host.Term();  // flushes
  EXPECT_EQ(host.Stdout(), banner + "Error! No Nodelist defined!\n");
  EXPECT_TRUE(host.log().empty());
  EXPECT_TRUE(host.area().calls().empty());
}

// The first message is held: the start still runs and reports the missing
// file; the next message is screened against the other file alone.
TEST(Start, MissingIndexIsReportedOnceEvenWhenTheFirstMessageIsHeld) {
  TempDir dir;
  const std::string present = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  const std::string missing = dir.File("gone.ndx");
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", missing});
  host.Config({"ListGate", "Nodelist", present});
  Netmail held;
  held.header.attr = ATTR_HOLD_FOR_PICKUP;
  host.Screen(held);
  Netmail message;
  Route(message, Address(2, 240, 5), Address(2, 240, 5));
  host.Screen(message);
  Netmail again;
  Route(again, Address(2, 240, 5), Address(2, 240, 5));
  host.Screen(again);
  EXPECT_EQ(host.Stdout(), banner + "Error!  Nodelist index `" + missing + "' does not exist!\n");
  EXPECT_EQ(host.log().back(), "@listed dest address 2:240/5");
}

// Every path missing, one of them empty, one named twice on a line (only the
// first word counts): one report per slot, in slot order; every message is
// then unlisted at both ends and flagged, and no notice is written.
TEST(Start, EveryIndexMissingFlagsEveryMessage) {
  TempDir dir;
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", dir.File("a.ndx"), dir.File("ignored.ndx")});
  host.Config({"ListGate", "nodelist"});
  host.Config({"ListGate", "NODELIST", dir.File("c.ndx")});
  Netmail message;
  Route(message, Address(2, 240, 5), Address(2, 240, 6, 1));
  message.header.attr = ATTR_CRASH;
  host.Screen(message);
  EXPECT_EQ(host.Stdout(), banner + "Error!  Nodelist index `" + dir.File("a.ndx") +
                               "' does not exist!\n"
                               "Error!  Nodelist index `' does not exist!\n"
                               "Error!  Nodelist index `" +
                               dir.File("c.ndx") + "' does not exist!\n");
  EXPECT_EQ(Value(message.block.action), ACTION_DEST_UNLISTED | ACTION_UNLISTED);
  EXPECT_EQ(host.log(), (std::vector<std::string>{"@UNLISTED orig address 2:240/5",
                                                  "@UNLISTED dest address 2:240/6"}));
  EXPECT_TRUE(host.area().calls().empty());
}

// A directory passes the existence test but lists nothing; an index deleted
// after the start lists nothing and is not reported.
TEST(Start, ADirectoryOrALaterDeletedIndexListsNothingSilently) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", dir.path()});
  host.Config({"ListGate", "Nodelist", index});
  Netmail first;
  Route(first, Address(2, 240, 5), Address(2, 240, 5));
  host.Screen(first);
  EXPECT_EQ(host.log().back(), "@listed dest address 2:240/5");
  std::filesystem::remove(index);
  Netmail second;
  Route(second, Address(2, 240, 5), Address(2, 240, 5));
  host.Screen(second);
  EXPECT_EQ(Value(second.block.action), ACTION_DEST_UNLISTED | ACTION_UNLISTED);
  EXPECT_EQ(host.Stdout(), banner);
}

// Paths are the Host's 8-bit text, passed to the system as they are: a name
// with bytes above 127 (in the Host's code page on Windows) finds the file
// that the C library's own file calls made under that name.
TEST(Start, AnIndexNamedWithBytesAbove127IsFoundAndAMissingOneIsNamed) {
  TempDir dir;
  const std::string plain = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  const std::string named = dir.File("N\xC4" "DEX-\xE9.NDX");
  ASSERT_EQ(std::rename(plain.c_str(), named.c_str()), 0);
  const std::string missing = dir.File("M\xD6ST-\xFC.NDX");
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", missing});
  host.Config({"ListGate", "Nodelist", named});
  Netmail message;
  Route(message, Address(2, 240, 5), Address(2, 240, 5));
  message.block.action = kActionBefore;
  host.Screen(message);
  EXPECT_EQ(Value(message.block.action), kActionBefore) << "listed at both ends";
  EXPECT_EQ(host.Stdout(), banner + "Error!  Nodelist index `" + missing + "' does not exist!\n");
}

TEST(Start, AFirstCallWithoutARecordStillChecksTheIndexes) {
  TempDir dir;
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", dir.File("missing.ndx")});
  EXPECT_EQ(host.module().netmail(nullptr), 0);
  host.Term();
  EXPECT_EQ(host.Stdout(), banner + "Error!  Nodelist index `" + dir.File("missing.ndx") + "' does not exist!\n");
  EXPECT_TRUE(host.log().empty());
}

// A Nodelist line that comes after screening began is searched without the
// existence check.
TEST(Start, ANodelistLineAfterTheStartIsSearchedUnchecked) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", dir.File("missing.ndx")});
  Netmail first;
  Route(first, Address(2, 240, 5), Address(2, 240, 5));
  host.Screen(first);
  EXPECT_EQ(Value(first.block.action), ACTION_DEST_UNLISTED | ACTION_UNLISTED);
  host.Config({"ListGate", "Nodelist", index});
  host.Config({"ListGate", "Nodelist", dir.File("late-and-missing.ndx")});
  Netmail second;
  Route(second, Address(2, 240, 5), Address(2, 240, 5));
  second.block.action = kActionBefore;
  host.Screen(second);
  EXPECT_EQ(Value(second.block.action), kActionBefore) << "listed at both ends: no answer";
  host.Term();
  EXPECT_EQ(host.Stdout().find("late-and-missing"), std::string::npos);
}

}  // namespace
}  // namespace listgate::testing
