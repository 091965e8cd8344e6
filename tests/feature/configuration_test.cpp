// FEATURECONFIG: keyword matching and what each keyword logs and answers.
// What the switches and names do to screening is shown with screening.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

TEST(Config, KnownKeywordsInAnyCaseAreAccepted) {
  TestHost host;
  host.Init();
  for (const char* keyword : {"Nodelist", "nodelist", "NODELIST", "nOdElIsT", "Kill", "kill", "KillSent",
                              "killsent", "KILLSENT", "Quiet", "QUIET", "SysopName", "sysopname"}) {
    EXPECT_EQ(host.Config({"ListGate", keyword, "x"}), 0) << keyword;
  }
  EXPECT_TRUE(host.log().empty());
}

TEST(Config, UnknownKeywordsAreLoggedEvenWhenQuiet) {
  struct Case {
    std::string keyword;
    std::string line;
  };
  const Case cases[] = {
      {"Nodelists", "!Unknown keyword: \"ListGate Nodelists\"\n"},
      {"Kil", "!Unknown keyword: \"ListGate Kil\"\n"},
      {"KillSentX", "!Unknown keyword: \"ListGate KillSentX\"\n"},
      {"Sysop", "!Unknown keyword: \"ListGate Sysop\"\n"},
      {"", "!Unknown keyword: \"ListGate \"\n"},  // a line of the feature name alone
      {"Quiet\xC4", "!Unknown keyword: \"ListGate Quiet\xC4\"\n"},
  };
  TestHost host;
  host.Init();
  EXPECT_EQ(host.Config({"ListGate", "Quiet"}), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(host.Config({"ListGate", c.keyword}), 1) << c.keyword;
    ASSERT_FALSE(host.log().empty());
    EXPECT_EQ(host.log().back(), c.line);
  }
  EXPECT_EQ(host.log().size(), std::size(cases));
}

// The log line buffer holds 120 bytes: a longer keyword is cut, never overrun.
TEST(Config, AnOverlongUnknownKeywordIsCutToTheLogBuffer) {
  TestHost host;
  host.Init();
  for (std::size_t length : {89u, 90u, 500u}) {
    const std::string keyword(length, 'k');
    EXPECT_EQ(host.Config({"ListGate", keyword}), 1);
    const std::string whole = "!Unknown keyword: \"ListGate " + keyword + "\"\n";
    EXPECT_EQ(host.log().back(), AsLogged(whole)) << length;
  }
}

TEST(Config, ArgumentsOfSwitchesAndMissingArgumentsAreAccepted) {
  TestHost host;
  host.Init();
  EXPECT_EQ(host.Config({"ListGate", "Kill", "now", "please"}), 0);
  EXPECT_EQ(host.Config({"ListGate", "Nodelist"}), 0);
  EXPECT_EQ(host.Config({"ListGate", "SysopName"}), 0);
  EXPECT_EQ(host.Config({"ListGate", "Nodelist", "a.ndx", "b.ndx"}), 0);
  EXPECT_TRUE(host.log().empty());
}

// Twenty slots: a twenty-first Nodelist line is dropped with a line that names it.
TEST(Config, ANodelistLineBeyondTheTwentiethIsDroppedAndLogged) {
  TestHost host;
  host.Init();
  host.Config({"ListGate", "Quiet"});
  for (int i = 0; i < 20; ++i) EXPECT_EQ(host.Config({"ListGate", "Nodelist", "n" + std::to_string(i)}), 0);
  EXPECT_TRUE(host.log().empty());
  EXPECT_EQ(host.Config({"ListGate", "Nodelist", "/lists/twenty-one.ndx"}), 0);
  ASSERT_EQ(host.log().size(), 1u);
  EXPECT_EQ(host.log()[0], "!Too many Nodelist lines (20 at most), ignored: /lists/twenty-one.ndx");
}

}  // namespace
}  // namespace listgate::testing
