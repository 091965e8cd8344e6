// listgate update run as a process, as cron runs it: one command brings the
// list up to date and compiles it; its exit status names the step that
// failed, and a failure leaves the list and the index as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "moduleapi/records.h"
#include "nodelist/index_search.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/update/weekly_lists.h"

namespace listgate::testing {
namespace {

ProcessResult Listgate(const TempDir& folder, const std::string& arguments) {
  return RunIn(folder.path(), CommandPath() + " " + arguments);
}

bool Listed(const std::string& index, NodeAddress address) {
  return nodelist::FindInIndex(index.c_str(), &address, nodelist::CompareAddressKey) != -1;
}

TEST(UpdateCommand, OneCommandAppliesTwoWeeksAndCompilesJanuarysList) {
  const ThreeWeeks weeks;
  TempDir lists, inbound, out;
  lists.Write("NODELIST.352", weeks.list352);
  WriteZip(inbound / "NODEDIFF.Z59", "NODEDIFF.359", weeks.diff359);
  inbound.Write("NODEDIFF.001", weeks.diff001);
  lists.Write("update.cfg", "; the weekly lists\r\nNodelist " + lists / "NODELIST" + " NODEDIFF\r\nInbound \"" +
                                inbound.path() + "\"\r\nOutput " + out.path() + "\r\n");
  const ProcessResult run = Listgate(lists, "update -q -c " + lists / "update.cfg");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(lists / "NODELIST.001 written"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("read " + lists / "NODELIST.001 (issued 2027-01-01, CRC good)"), std::string::npos) << run.out;
  EXPECT_EQ(lists.Read("NODELIST.001"), weeks.list001);
  EXPECT_TRUE(Listed(out / "NODEX.ndx", {2, 241, 7, 0}));   // joined in January
  EXPECT_FALSE(Listed(out / "NODEX.ndx", {2, 240, 1, 0}));  // left in January

  // The next week's run with nothing new: the list is up to date, compiled again.
  const ProcessResult again = Listgate(lists, "update " + lists.path() + " --inbound " + inbound.path() + " -o " + out.path());
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find(lists / "NODELIST.001: up to date"), std::string::npos) << again.out;
}

// Found in the tests of the weekly step: every refusal keeps the old list and
// the old index, and the exit status says which step refused.
TEST(UpdateCommand, EachFailingStepHasItsExitStatusAndKeepsTheListAndIndex) {
  const ThreeWeeks weeks;
  struct Case {
    const char* what;
    std::function<void(const TempDir& lists)> setUp;
    int exitCode;
  };
  const Case cases[] = {
      {"a damaged archive",
       [&](const TempDir& lists) {
         WriteZip(lists / "NODEDIFF.Z59", "NODEDIFF.359", weeks.diff359);
         std::string zip = lists.Read("NODEDIFF.Z59");
         zip.resize(zip.size() / 2);
         lists.Write("NODEDIFF.Z59", zip);
       },
       5},
      {"a diff for another list",
       [&](const TempDir& lists) {
         std::string diff = weeks.diff359;
         diff.replace(diff.find(" : ") + 3, 1, "9");
         lists.Write("NODEDIFF.359", diff);
       },
       6},
      {"a CRC mismatch",
       [&](const TempDir& lists) {
         std::string diff = weeks.diff359;
         diff.replace(diff.find(",3,Three"), 8, ",3,Thr3e");
         lists.Write("NODEDIFF.359", diff);
       },
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir lists;
    lists.Write("NODELIST.352", weeks.list352);
    ASSERT_EQ(Listgate(lists, "update -q " + lists.path()).exitCode, 0);
    const std::string index = lists.Read("NODEX.ndx");
    c.setUp(lists);
    const ProcessResult run = Listgate(lists, "update -q " + lists.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find("nothing written, the list and the index are as they were"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(lists / "NODELIST.359"));
    EXPECT_EQ(lists.Read("NODELIST.352"), weeks.list352);
    EXPECT_EQ(lists.Read("NODEX.ndx"), index);
  }
  TempDir empty;
  EXPECT_EQ(Listgate(empty, "update " + empty.path()).exitCode, 4);
  empty.Write("bad.cfg", "Nodelist only-one-word\r\n");
  EXPECT_EQ(Listgate(empty, "update -c " + empty / "bad.cfg").exitCode, 3);
}

}  // namespace
}  // namespace listgate::testing
