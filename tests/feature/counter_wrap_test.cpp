// Why the counters wrap at 16 bits: the summary line "!Remapped: %u Bounced: %u"
// has always reported 16-bit counters, which Hosts' users know: after 65535
// comes 0. The module keeps them so.
//
// Reaching the wrap through the entry points takes 65,537 messages of each
// kind, and the module opens the index file for every lookup (it caches
// nothing): over a million system calls. So this test has a binary of its own
// with the CTest label `slow`; a plain `ctest` runs it, `ctest -LE slow`
// leaves it out.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/index_fixture.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

TEST(ScreeningCounters, BothWrapFrom65535To0) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", index});
  host.area().RecordCalls(false);
  Netmail crash, bounce;
  for (int i = 0; i < 65537; ++i) {
    // Crash mail to an unlisted point of a listed node: remapped.
    crash.header.orig = crash.header.dest = Address(2, 240, 5, 1);
    crash.header.attr = ATTR_CRASH;
    host.Screen(crash);
    // To an unlisted node: bounced, with a return notice.
    bounce.header.orig = Address(2, 240, 5);
    bounce.header.dest = Address(1, 1, 1);
    host.Screen(bounce);
  }
  EXPECT_EQ(host.area().CallCount(), 65537 * 5) << "every notice was written";
  host.Term();
  EXPECT_EQ(host.log().back(), "!Remapped: 1 Bounced: 1");
}

}  // namespace
}  // namespace listgate::testing
