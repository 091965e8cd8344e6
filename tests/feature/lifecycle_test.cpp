// FEATUREINIT, FEATURETERM and the entry points that do nothing, through the
// built module.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

TEST(Init, ReportsNameAndFlagsAndPrintsBannerFlushed) {
  TestHost host;
  EXPECT_EQ(host.Init(), 0);
  EXPECT_STREQ(host.initBlock.featureName, "ListGate");
  EXPECT_EQ(Value(host.initBlock.flags), 9u);  // bits 0 and 3, pinned as a number: their meaning is the Host's
  // Flushed by FEATUREINIT itself: already on the descriptor.
  const std::string banner = host.Stdout();
  EXPECT_EQ(banner.rfind("ListGate v0.9a", 0), 0u) << banner;
  ASSERT_GE(banner.size(), 4u);
  EXPECT_EQ(banner.substr(banner.size() - 4), "\r\n\r\n");
  EXPECT_EQ(banner.find("\r\n"), banner.size() - 4) << "banner is one line";
  EXPECT_TRUE(host.log().empty());
}

// The record sits at an odd address inside a patterned buffer: FEATUREINIT
// writes the 9 name bytes and the flags, reads the log pointer, and touches
// nothing else, however the fields are aligned.
TEST(Init, TouchesOnlyNameAndFlagsAtAnyAlignment) {
  TestHost host;
  for (std::size_t shift : {0u, 1u, 3u}) {
    std::vector<unsigned char> bytes(sizeof(InitBlock) + 16, 0xA5);
    auto* init = reinterpret_cast<InitBlock*>(bytes.data() + shift);
    const LogFunction log = host.initBlock.log;  // null before Init
    std::memcpy(bytes.data() + shift + offsetof(InitBlock, log), &log, sizeof log);
    const std::vector<unsigned char> before = bytes;
    ASSERT_EQ(host.module().init(init), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::size_t offset = i - shift;
      const bool name = i >= shift + offsetof(InitBlock, featureName) && offset < offsetof(InitBlock, featureName) + 9;
      const bool flags = i >= shift + offsetof(InitBlock, flags) && offset < sizeof(InitBlock);
      if (!name && !flags) {
        EXPECT_EQ(bytes[i], before[i]) << "byte " << i << " shift " << shift;
      }
    }
    EXPECT_EQ(std::memcmp(bytes.data() + shift + offsetof(InitBlock, featureName), "ListGate", 9), 0);
    std::uint32_t flagsValue;
    std::memcpy(&flagsValue, bytes.data() + shift + offsetof(InitBlock, flags), 4);
    EXPECT_EQ(flagsValue, 9u);
  }
}

TEST(Term, LogsNothingWhenNoNetmailWasScreened) {
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Nodelist", "/nonexistent"});
  EXPECT_EQ(host.Term(), 0);
  EXPECT_TRUE(host.log().empty());
}

TEST(Term, LogsTheSummaryAfterScreenedNetmailUnlessQuiet) {
  for (bool quiet : {false, true}) {
    TestHost host;
    host.Init();
    host.Config({"ListGate", "Nodelist", "/nonexistent/NODEX.NDX"});
    if (quiet) host.Config({"ListGate", "Quiet"});
    Netmail message;
    message.header.orig = Address(2, 240, 5);
    message.header.dest = Address(2, 240, 6);
    host.Screen(message);
    const std::size_t before = host.log().size();
    EXPECT_EQ(host.Term(), 0);
    if (quiet) {
      EXPECT_EQ(host.log().size(), before);
    } else {
      ASSERT_EQ(host.log().size(), before + 1);
      EXPECT_EQ(host.log().back(), "!Remapped: 0 Bounced: 0");
    }
  }
}

TEST(EntryPoints, TheIdleOnesAnswerZeroForAnyRecord) {
  TestHost host;
  host.Init();
  int record = 42;
  EXPECT_EQ(host.module().toss(nullptr), 0);
  EXPECT_EQ(host.module().scan(nullptr), 0);
  EXPECT_EQ(host.module().toss(&record), 0);
  EXPECT_EQ(host.module().scan(&record), 0);
  host.module().bit32();
  EXPECT_EQ(record, 42);
  EXPECT_EQ(host.module().term(nullptr), 0);
  EXPECT_TRUE(host.log().empty());
}

}  // namespace
}  // namespace listgate::testing
