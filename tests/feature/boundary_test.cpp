// Nothing the module does may throw across the C boundary: a Host written in
// C has no way to catch it. With the heap failing, every entry point still
// returns its answer.
#include <gtest/gtest.h>

#include "tests/support/allocation_hook.h"
#include "tests/support/index_fixture.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

TEST(Boundary, NoExceptionCrossesTheEntryPointsWhenMemoryRunsOut) {
  TempDir dir;
  // Longer than any short-string buffer, so that looking the path up needs the heap.
  const std::string index = WriteIndex(dir / "a-long-folder-name-for-the-nodelist-index.ndx", {Address(2, 240, 5)});
  TestHost host;
  host.Init();
  ASSERT_EQ(host.Config({"ListGate", "Nodelist", index}), 0);
  Netmail message;
  message.header.orig = Address(2, 240, 5);
  message.header.dest = Address(2, 999, 4);
  message.block.action = 1;
  ConfigLine sysop({"ListGate", "SysopName", "Nobody"});
  // Nothing here may allocate: the outcome is noted in plain flags and
  // checked once the heap works again.
  bool screenThrew = false, configThrew = false;
  std::int32_t answer = -1;
  std::uint16_t configAnswer = 1;
  StartFailingAllocations();
  try {
    answer = host.Screen(message);
  } catch (...) {
    screenThrew = true;
  }
  try {
    configAnswer = host.module().config(sysop.block());
  } catch (...) {
    configThrew = true;
  }
  StopFailingAllocations();
  EXPECT_FALSE(screenThrew);
  EXPECT_FALSE(configThrew);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(configAnswer, 0);  // the line is taken; the name could not be kept, and the log says so
  EXPECT_EQ(host.Term(), 0);
}

// The same with the sysop's explanation, HeaderOnly and Exempt: reading a
// text, building a notice's pieces and reading patterns answer as usual.
TEST(Boundary, NoExceptionCrossesTheEntryPointsWithTheSysopsTextsWhenMemoryRunsOut) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "a-long-folder-name-for-the-nodelist-index.ndx", {Address(2, 240, 5)});
  const std::string text = dir.Write("a-long-file-name-for-the-sysops-own-return-text.txt", "Back: {from}\n");
  TestHost host;
  host.Init();
  ASSERT_EQ(host.Config({"ListGate", "Nodelist", index}), 0);
  ASSERT_EQ(host.Config({"ListGate", "ReturnText", text}), 0);
  ASSERT_EQ(host.Config({"ListGate", "HeaderOnly"}), 0);
  Netmail message;
  message.header.orig = Address(2, 240, 5);
  message.header.dest = Address(2, 999, 4);
  message.SetText("\x01MSGID: 2:240/5 1\rText\r");
  message.block.action = 1;
  ConfigLine forward({"ListGate", "ForwardText", text});
  ConfigLine exempt({"ListGate", "Exempt", "2:998/*", "2:997/*"});
  bool threw = false;
  std::int32_t answer = -1;
  std::uint16_t forwardAnswer = 1, exemptAnswer = 1;
  StartFailingAllocations();
  try {
    answer = host.Screen(message);
    forwardAnswer = host.module().config(forward.block());
    exemptAnswer = host.module().config(exempt.block());
  } catch (...) {
    threw = true;
  }
  StopFailingAllocations();
  EXPECT_FALSE(threw);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(forwardAnswer, 0);  // taken; the text could not be kept, and the log says so
  EXPECT_EQ(exemptAnswer, 0);   // patterns take no heap
  EXPECT_EQ(Value(message.block.action), 1u) << "no notice without memory: the message as it came";
  EXPECT_EQ(host.Term(), 0);
}

}  // namespace
}  // namespace listgate::testing
