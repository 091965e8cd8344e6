// A nodelist compiler replaces the index whole, a new file renamed over the
// old, while the Host runs. Windows refuses that rename while any handle to
// the index is open (it answers "access denied", under Wine as on Windows
// without POSIX rename semantics), and refuses a delete unless every handle
// shares it. The module opens the index for one lookup at a time, sharing
// read, write and delete: between two messages the compiler's rename goes
// through, and the next message is screened against the new index.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/index_fixture.h"
#include "tests/support/record_values.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

TEST(IndexReplaced, BetweenTwoMessagesTheRenameGoesThroughAndTheNewIndexCounts) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.ndx", {Address(2, 240, 5), Address(2, 240, 6)});
  TestHost host;
  host.Init();
  ASSERT_EQ(host.Config({"ListGate", "Nodelist", index}), 0);
  Netmail first;
  first.header.orig = Address(2, 240, 5);
  first.header.dest = Address(2, 240, 6);
  first.block.action = kActionBefore;
  host.Screen(first);
  EXPECT_EQ(Value(first.block.action), kActionBefore) << "both listed in the first index";

  // The new week's index no longer lists 2:240/6.
  const std::string fresh = WriteIndex(dir / "NODEX.new", {Address(2, 240, 5)});
  std::error_code error;
  std::filesystem::rename(fresh, index, error);
  ASSERT_FALSE(error) << "the module still holds the index open: " << error.message();

  Netmail second;
  second.header.orig = Address(2, 240, 5);
  second.header.dest = Address(2, 240, 6);
  second.block.action = kActionBefore;
  host.Screen(second);
  EXPECT_NE(Value(second.block.action) & ACTION_DEST_UNLISTED, 0u) << "screened against the new index";
  EXPECT_EQ(host.Term(), 0);
}

}  // namespace
}  // namespace listgate::testing
