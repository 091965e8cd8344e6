// A notice the Host could not store: the message in hand leaves exactly as it
// came in, so a Host never deletes or marks a message whose text went nowhere.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/index_fixture.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

const char kFailure[] = "ListGate:  Couldn't create bounce message.\n";
// The message's own attributes: Private, Crash and one the module has no use for.
constexpr std::uint32_t kOwn = ATTR_FILE_UPDATE_REQUEST | ATTR_CRASH | ATTR_PRIVATE;

// Fails the n-th area call of one return notice (1 open, 2-4 the writes,
// 5 the close), with Kill on and off.
TEST(NoticeFailure, AnyFailingCallLeavesTheMessageAsItCame) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  const std::string text = "\x01INTL 2:240/99 2:240/5\r\x01MSGID: 2:240/5 1\rText\r";
  for (bool kill : {false, true}) {
    for (int failing = 1; failing <= 5; ++failing) {
      SCOPED_TRACE(::testing::Message() << "call " << failing << " fails, kill " << kill);
      TestHost host;
      host.Init();
      const std::string banner = host.Stdout();
      host.Config({"ListGate", "Nodelist", index});
      if (kill) host.Config({"ListGate", "Kill"});
      host.area().FailAt(failing);
      Netmail m;
      m.header.orig = Address(2, 240, 5);
      m.header.dest = Address(2, 240, 99);
      m.header.attr = kOwn;
      m.SetText(text);
      m.block.action = kActionBefore;
      EXPECT_EQ(host.Screen(m), 0);

      EXPECT_EQ(Value(m.block.action), kActionBefore);
      EXPECT_EQ(Value(m.header.attr), kOwn) << "not marked Sent and Orphan";
      EXPECT_EQ(m.Text(), text) << "control lines restored";
      EXPECT_EQ(host.Stdout(), banner + kFailure);
      const auto& calls = host.area().calls();
      // Nothing is written after the failing call; an opened notice is closed once.
      const std::size_t expected = failing == 1 ? 1 : failing == 5 ? 5 : static_cast<std::size_t>(failing) + 1;
      ASSERT_EQ(calls.size(), expected);
      if (failing > 1) {
        EXPECT_EQ(calls.back().kind, AreaCall::kClose);
      }
      EXPECT_EQ(host.area().OpenHandles(), 0);
      EXPECT_EQ(host.area().BadCloses(), 0);
      host.Term();
      EXPECT_EQ(host.log().back(), "!Remapped: 0 Bounced: 1") << "the attempt still counts";
    }
  }
}

}  // namespace
}  // namespace listgate::testing
