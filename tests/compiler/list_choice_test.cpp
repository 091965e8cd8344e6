// Which lists a compile reads when it is given a pattern, a folder, or the
// files a shell made of an unquoted pattern; and the date the index carries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "compiler/compile_job.h"
#include "fidonet/address.h"
#include "nodelist/index_search.h"
#include "tests/compiler/dated_list.h"
#include "tests/support/temp_dir.h"

namespace listgate::compiler {
namespace {

using listgate::testing::DatedList;
using testing::TempDir;
using Texts = std::vector<std::string>;

// The two weeks share 2:240 and differ in one node, 1 in December and 2 in January, so two lookups
// in the index tell which week was compiled, or whether both were.
const std::string kDecemberBody = "Zone,2,Europe,Here,Z,49-1,9600\r\nHost,240,Net,Bonn,H,49-2,9600\r\n,1,Old,Bonn,S,P,300\r\n";
const std::string kJanuaryBody = "Zone,2,Europe,Here,Z,49-1,9600\r\nHost,240,Net,Bonn,H,49-2,9600\r\n,2,New,Bonn,S,P,300\r\n";

// ASSERT_ macros need a void function, so a failed stat is recorded with EXPECT_EQ and the caller
// carries on.
long long ModifiedSeconds(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return static_cast<long long>(info.st_mtim.tv_sec);
}

// Found by a user: "the highest day number" took December's NODELIST.359
// over January's NODELIST.001, and an unquoted NODELIST.* (expanded by the
// shell) compiled both weeks together, the older lines kept. However the
// list is named, the newest issue by its first line is read, alone.
TEST(ListChoice, TheNewestIssueIsReadAloneAcrossTheNewYear) {
  TempDir lists;
  lists.Write("NODELIST.359", DatedList({2026, 12, 25}, kDecemberBody));
  lists.Write("NODELIST.001", DatedList({2027, 1, 1}, kJanuaryBody));
  // Its extension is a day number too, so the folder case must tell it from a list by more than
  // that; it shows up neither in inputs nor in passedOver.
  lists.Write("NODEDIFF.001", "not a nodelist");
  struct Case {
    const char* what;
    Texts names;
  };
  // The last two cases give the same files in both orders: neither the first nor the last name may
  // win by its place.
  const Case cases[] = {
      {"quoted pattern", {lists / "NODELIST.*"}},
      {"lower-case pattern", {lists / "nodelist.*"}},
      {"the folder", {lists.path()}},
      {"unquoted pattern, as the shell sorts it", {lists / "NODELIST.001", lists / "NODELIST.359"}},
      {"unquoted pattern, December first", {lists / "NODELIST.359", lists / "NODELIST.001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new output folder for each case, so that an index left by one case cannot satisfy the
    // lookups of the next.
    TempDir out;
    CompileOptions options;
    options.outputDir = out.path();
    options.nodelists = c.names;
    Texts warnings;
    const CompileReport report = CompileNodelists(options, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(report.inputs, (Texts{lists / "NODELIST.001"}));
    // The message is evaluated only when the expectation fails, so front() is not reached on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(report.read.size(), 1u);
    EXPECT_EQ(report.read[0].issued, (fidonet::CalendarDate{2027, 1, 1}));
    EXPECT_EQ(report.read[0].crc, CrcResult::kMatch);
    ASSERT_EQ(report.passedOver.size(), 1u);
    EXPECT_EQ(report.passedOver[0].path, lists / "NODELIST.359");
    EXPECT_EQ(report.passedOver[0].reason,
              "an older issue of NODELIST (2026-12-25); read: " + lists / "NODELIST.001" + " (2027-01-01)");
    NodeAddress listedInJanuary{2, 240, 2, 0}, goneInJanuary{2, 240, 1, 0};
    const std::string index = out / "NODEX.ndx";
    EXPECT_NE(nodelist::FindInIndex(index.c_str(), &listedInJanuary, nodelist::CompareAddressKey), -1);
    EXPECT_EQ(nodelist::FindInIndex(index.c_str(), &goneInJanuary, nodelist::CompareAddressKey), -1);
  }
}

// Lists of different families are all read; a pointlist's family is its own.
TEST(ListChoice, DifferentListsAreAllReadAndTheIndexCarriesTheNewestIssueDate) {
  TempDir lists;
  lists.Write("NODELIST.359", DatedList({2026, 12, 25}, kDecemberBody));
  // A week older than NODELIST.359 and still read, as it belongs to another family. It has no Zone
  // line, so its net needs the default zone set below.
  lists.Write("NET240.352", DatedList({2026, 12, 18}, "Host,241,Net,Bonn,H,49-2,9600\r\n,3,N,Bonn,S,P,300\r\n"));
  lists.Write("POINTS.001", DatedList({2027, 1, 1}, "Boss,2:240/1\r\n,1,P,C,S,P,300\r\n", "Pointlist"));
  lists.Write("POINTS.358", DatedList({2026, 12, 24}, "Boss,2:240/1\r\n,2,P,C,S,P,300\r\n", "Pointlist"));
  TempDir out;
  CompileOptions options;
  options.outputDir = out.path();
  options.defaultZone = 2;
  options.nodelists = {lists / "NODELIST.359", lists / "NET240.352"};
  options.pointlists = {lists / "POINTS.358", lists / "POINTS.001"};
  const CompileReport report = CompileNodelists(options, [](const std::string&) {});
  EXPECT_EQ(report.inputs, (Texts{lists / "NODELIST.359", lists / "NET240.352", lists / "POINTS.001"}));
  // Each POINTS file holds one point, so a count of 1 shows that the older one was not read as
  // well.
  EXPECT_EQ(report.points, 1u);
  EXPECT_EQ(report.listDate, (fidonet::CalendarDate{2027, 1, 1}));
  // Midnight UTC at the start of the issue date, in seconds: whole days since 1970 times 86400.
  const long long midnight = fidonet::DaysSinceEpoch({2027, 1, 1}) * 86400;
  for (const char* file : {"NODEX.ndx", "NODEX.dat", "NODEX.dtp"}) EXPECT_EQ(ModifiedSeconds(out / file), midnight) << file;
}

TEST(ListChoice, ListsWithoutADateAreDatedNowAndRankedByDayNumber) {
  TempDir lists;
  // Neither text has a first line with a date, so only the extensions can rank them: 184 beats 45.
  lists.Write("NODELIST.045", "Zone,3,Old,X,Y,Z,300\r\n");
  lists.Write("NODELIST.184", "Zone,2,New,X,Y,Z,300\r\n");
  TempDir out;
  CompileOptions options;
  options.outputDir = out.path();
  options.nodelists = {lists / "NODELIST.*"};
  const long long before = static_cast<long long>(std::time(nullptr));
  const CompileReport report = CompileNodelists(options, [](const std::string&) {});
  EXPECT_EQ(report.inputs, (Texts{lists / "NODELIST.184"}));
  EXPECT_FALSE(report.listDate.has_value());
  EXPECT_EQ(report.read[0].crc, CrcResult::kNoCrc);
  // The clock was read before the compile and both times are whole seconds, so a compile within
  // the same second gives an equal value.
  EXPECT_GE(ModifiedSeconds(out / "NODEX.ndx"), before);
}

}  // namespace
}  // namespace listgate::compiler
