// The Exempt patterns on their own: what reads as a pattern, and which
// addresses each one matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feature/address_pattern.h"
#include "tests/support/record_values.h"

namespace listgate {
namespace {

using testing::FullAddress;

struct MatchCase {
  std::string pattern;
  std::vector<NodeAddress> matches;
  std::vector<NodeAddress> misses;
};

TEST(AddressPattern, MatchesEachPartOnItsOwn) {
  const MatchCase cases[] = {
      {"2:240/*", {{2, 240, 1, 0}, {2, 240, 65535, 0}}, {{2, 240, 1, 1}, {2, 241, 1, 0}, {1, 240, 1, 0}}},
      {"2:240/*.*", {{2, 240, 1, 0}, {2, 240, 1, 7}}, {{2, 2400, 1, 0}}},
      {"2:*/*.*", {{2, 1, 1, 0}, {2, 65535, 65535, 65535}}, {{1, 240, 1, 0}, {20, 240, 1, 0}}},
      {"1:*", {{1, 0, 0, 0}, {1, 123, 45, 6}}, {{2, 123, 45, 6}, {11, 1, 1, 0}}},
      {"*:*/*.*", {{0, 0, 0, 0}, {65535, 65535, 65535, 65535}}, {}},
      {"*:*", {{7, 7, 7, 7}}, {}},
      {"2:240/5", {{2, 240, 5, 0}}, {{2, 240, 5, 1}, {2, 240, 50, 0}, {2, 240, 15, 0}}},
      {"2:240/5.0", {{2, 240, 5, 0}}, {{2, 240, 5, 1}}},
      {"2:240/5.7", {{2, 240, 5, 7}}, {{2, 240, 5, 0}, {2, 240, 5, 70}}},
      {"2:240/5.*", {{2, 240, 5, 0}, {2, 240, 5, 9}}, {{2, 240, 6, 0}}},
      {"2:24?/*", {{2, 240, 1, 0}, {2, 249, 1, 0}}, {{2, 24, 1, 0}, {2, 2400, 1, 0}, {2, 250, 1, 0}}},
      {"2:2*/1", {{2, 2, 1, 0}, {2, 250, 1, 0}, {2, 29999, 1, 0}}, {{2, 12, 1, 0}, {2, 250, 2, 0}}},
      {"2:*0/1", {{2, 10, 1, 0}, {2, 240, 1, 0}, {2, 0, 1, 0}}, {{2, 241, 1, 0}}},
      {"2:1*1/1", {{2, 11, 1, 0}, {2, 101, 1, 0}, {2, 1111, 1, 0}}, {{2, 1, 1, 0}, {2, 110, 1, 0}}},
      {"2:?\?/1", {{2, 10, 1, 0}, {2, 99, 1, 0}}, {{2, 9, 1, 0}, {2, 100, 1, 0}}},  // "2:??/1", no trigraph
      {"2:*?*/1", {{2, 0, 1, 0}, {2, 12345, 1, 0}}, {}},
      {"02:0240/005", {{2, 240, 5, 0}}, {{2, 240, 50, 0}}},  // leading zeros name the same number
      {"2:0/0.0", {{2, 0, 0, 0}}, {{2, 0, 0, 1}}},
      {"65535:65535/65535.65535", {{65535, 65535, 65535, 65535}}, {{65535, 65535, 65535, 0}}},
  };
  for (const MatchCase& c : cases) {
    AddressPattern pattern{};
    ASSERT_TRUE(ReadAddressPattern(c.pattern.c_str(), pattern)) << c.pattern;
    for (const NodeAddress& address : c.matches) {
      EXPECT_TRUE(PatternMatches(pattern, address)) << c.pattern << " should match " << FullAddress(address);
    }
    for (const NodeAddress& address : c.misses) {
      EXPECT_FALSE(PatternMatches(pattern, address)) << c.pattern << " should miss " << FullAddress(address);
    }
  }
}

TEST(AddressPattern, WordsThatAreNoPattern) {
  const char* const words[] = {
      "",
      "*",                  // "everything" is written *:*
      "2",
      "240/5",              // no zone
      "2:240",              // a net alone
      "2:240/",
      "2:/5",
      ":240/5",
      "2:240/5.",
      "2:240/.5",
      "2:240/5.7.1",
      "2:240/5/6",
      "2::240/5",
      "2:240/5@fidonet",    // no domains
      "2:240/5 ",
      " 2:240/5",
      "2:240/x",
      "2:240/-5",
      "2:240/+5",
      "2:65536/1",          // a number past 16 bits
      "2:99999999/1",
      "2:1/12345678",       // a part of eight characters
      "2:1/********",
      "2:*/",
      "1:*.*",
      "1:**",
      "1:*/",
      "2:240/5.0000000000",
      "2:240/5\t",
      "2:240/5:1",
      "1234567890123456789012345678901234567890:1",  // past 40 characters
  };
  for (const char* word : words) {
    AddressPattern pattern{};
    EXPECT_FALSE(ReadAddressPattern(word, pattern)) << '"' << word << '"';
  }
}

TEST(AddressPattern, PartsAreKeptWithinTheirRoom) {
  AddressPattern pattern{};
  ASSERT_TRUE(ReadAddressPattern("*******:0000007/?*?*?*?.65535", pattern));
  EXPECT_STREQ(pattern.parts[0], "*******");
  EXPECT_STREQ(pattern.parts[1], "7");
  EXPECT_STREQ(pattern.parts[2], "?*?*?*?");
  EXPECT_STREQ(pattern.parts[3], "65535");
  ASSERT_TRUE(ReadAddressPattern("3:*", pattern));
  EXPECT_STREQ(pattern.parts[1], "*");
  EXPECT_STREQ(pattern.parts[3], "*");
  ASSERT_TRUE(ReadAddressPattern("3:4/5", pattern));
  EXPECT_STREQ(pattern.parts[3], "0") << "a missing point means point 0";
}

}  // namespace
}  // namespace listgate
