// The module's keywords MaxAge, Exempt, ReturnText and HeaderOnly in screen
// runs with the built module: what the dry run shows, what a real run
// stores, and a value the module refuses stopping the run before anything.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/screen_fixture.h"

namespace listgate::testing {
namespace {

using Lines = std::vector<std::vector<std::string>>;

Lines WithIndex(const ScreenFixture& area, Lines lines) {
  lines.insert(lines.begin(), {"ListGate", "Nodelist", area.path("NODEX.ndx")});
  return lines;
}

TEST(ModuleKeywordsRunTest, TheDryRunShowsEachKeywordsEffect) {
  struct Case {
    const char* name;
    Lines lines;
    int daysOld;               // the index's age
    const char* outcomes[5];   // 2.msg to 6.msg
  };
  const Case cases[] = {
      {"without the keywords", {}, 45,
       {"keep", "return notice; mark Sent+Orphan", "forward notice; mark Sent+Orphan", "keep (flagged)",
        "readdress to 2:250/3"}},
      {"a fresh index", {{"ListGate", "MaxAge", "30"}}, 10,
       {"keep", "return notice; mark Sent+Orphan", "forward notice; mark Sent+Orphan", "keep (flagged)",
        "readdress to 2:250/3"}},
      {"a stale index", {{"ListGate", "MaxAge", "30"}}, 45, {"keep", "keep", "keep", "keep", "keep"}},
      {"exempt", {{"ListGate", "Exempt", "2:998/*", "2:999/4", "2:250/3.*"}}, 0,
       {"keep", "keep", "keep", "keep", "keep"}},
      {"the recipient exempt", {{"ListGate", "Exempt", "2:999/*"}}, 0,
       {"keep", "keep", "forward notice; mark Sent+Orphan", "forward notice; mark Sent+Orphan",
        "readdress to 2:250/3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFixture area;
    area.PutOnePerOutcome();
    std::filesystem::last_write_time(
        area.path("NODEX.ndx"),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * c.daysOld + 1));
    const auto before = DirectoryContents(area.netmail());
    const modulehost::ScreenSummary summary = area.Run(area.Config(WithIndex(area, c.lines)), RealModulePath(), true);
    EXPECT_EQ(DirectoryContents(area.netmail()), before);
    ASSERT_EQ(summary.rows.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(summary.rows[i].outcome, c.outcomes[i]) << summary.rows[i].message;
  }
}

// The notice stored by a real run carries the sysop's text and, with
// HeaderOnly, the original's kludges without its text.
TEST(ModuleKeywordsRunTest, ARealRunStoresTheSysopsTextAndOnlyTheKludges) {
  ScreenFixture area;
  area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Private words\r", 3));
  const std::string text = area.path("return.txt");
  const std::string wording = "To {toAddress}: no.\n";
  WriteBytes(text, std::vector<std::uint8_t>(wording.begin(), wording.end()));
  const auto before = DirectoryContents(area.netmail());
  area.Run(area.Config(WithIndex(area, {{"ListGate", "ReturnText", text}, {"ListGate", "HeaderOnly"}})));
  const auto after = DirectoryContents(area.netmail());
  std::vector<std::string> notices;
  for (const auto& [name, bytes] : after) {
    if (!before.count(name) && msgarea::MessageNumberOf(name) != 0) notices.push_back(ParseBytes(bytes).text);
  }
  ASSERT_EQ(notices.size(), 1u);
  const std::string& notice = notices[0];
  const std::size_t start = notice.find("To 2:999/4: no.\r\r====");
  ASSERT_NE(start, std::string::npos) << notice;
  EXPECT_NE(notice.find("\rFrom: Carl (2:240/5.0)\r  To: Dora (2:999/4.0)\rSubj: About Dora\r\r@INTL 2:999/4 2:240/5\r"
                        "@MSGID: 2:240/5 00000003\r"
                        "The text of this message was left out. | Der Text dieser Nachricht wurde weggelassen.\r"
                        "\r================= e n d"),
            std::string::npos)
      << notice;
  EXPECT_EQ(notice.find("Private words"), std::string::npos);
}

// The module's reason in the log, and the Host's stop with that reason (not a
// pointer to the log, which a sysop at the terminal cannot see): before any
// message is touched.
TEST(ModuleKeywordsRunTest, AValueTheModuleRefusesStopsTheRunBeforeAnything) {
  struct Case {
    std::vector<std::string> line;
    std::string logged, reason;
  };
  const Case cases[] = {
      {{"ListGate", "MaxAge", "0"}, " LGAT Bad MaxAge value \"0\": whole days from 1 to 3650 expected\n",
       ":11: the module does not take \"ListGate MaxAge 0\": Bad MaxAge value \"0\": whole days from 1 to "
       "3650 expected"},
      {{"ListGate", "Exempt", "2:240"},
       " LGAT Bad Exempt pattern \"2:240\": expected zone:net/node[.point], * and ? within parts\n",
       ":11: the module does not take \"ListGate Exempt 2:240\": Bad Exempt pattern \"2:240\": expected "
       "zone:net/node[.point], * and ? within parts"},
  };
  for (const Case& c : cases) {
    ScreenFixture area;
    area.PutOnePerOutcome();
    const auto before = DirectoryContents(area.netmail());
    const modulehost::HostConfig config = area.Config(WithIndex(area, {c.line}));
    try {
      area.Run(config);
      ADD_FAILURE() << c.reason;
    } catch (const modulehost::RunError& error) {
      EXPECT_EQ(std::string(error.what()), config.file + c.reason);
    }
    EXPECT_NE(area.Log().find(c.logged), std::string::npos) << area.Log();
    EXPECT_EQ(DirectoryContents(area.netmail()), before);
  }
}

}  // namespace
}  // namespace listgate::testing
