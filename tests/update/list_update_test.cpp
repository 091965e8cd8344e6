// The weekly update worked out from the files in the folders: the newest list
// on the disk by its first line, diffs found by their first lines and applied
// in order, archives unpacked, a full list that arrived taken instead.
#include "update/list_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/update/weekly_lists.h"

namespace listgate::update {
namespace {

using testing::TempDir;
using testing::ThreeWeeks;
using testing::WriteZip;
using Texts = std::vector<std::string>;

// Names of the entries, without those starting with a dot. Sorted because directory iteration has
// no fixed order, so results can be compared whole.
Texts FilesIn(const TempDir& folder) {
  Texts names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.front() != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ListUpdate : public ::testing::Test {
 protected:
  // Lists and arrivals lie in separate folders, both fresh for each test. The update is worked out
  // anew from their files at every call, so a test can call this again after writing.
  PreparedList Prepare() { return PrepareUpdate({lists_.path(), "NODELIST", "NODEDIFF"}, {inbound_.path()}); }
  ThreeWeeks weeks_;
  TempDir lists_, inbound_;
};

// Two missed weeks across the new year: December 18's list on the disk, the
// diffs of December 25 (packed) and January 1 arrived. Both are applied in
// order; the new list is January's, byte for byte, named NODELIST.001.
TEST_F(ListUpdate, TwoMissedWeeksAcrossTheNewYearAreAppliedInOrder) {
  lists_.Write("NODELIST.352", weeks_.list352);
  // An older list that must be passed over. The extension is the day of the year: December 11 is
  // 345, December 18 is 352. January 1 starts again at 001, so the highest number isn't the newest
  // list.
  lists_.Write("NODELIST.345", testing::WeeklyList({2026, 12, 11}, {"Zone,2,Old,X,Y,Z,300"}));
  WriteZip(inbound_ / "NODEDIFF.Z59", "NODEDIFF.359", weeks_.diff359);
  inbound_.Write("NODEDIFF.001", weeks_.diff001);
  // An arrival that fits no list must be skipped without failing the update.
  inbound_.Write("NODEDIFF.352", "an old diff, already applied: its first line names no list of ours\r\n");
  const PreparedList prepared = Prepare();
  ASSERT_FALSE(prepared.failure) << prepared.failure->message;
  EXPECT_EQ(prepared.startPath, lists_ / "NODELIST.352");
  EXPECT_EQ(prepared.steps, (Texts{"diff " + inbound_ / "NODEDIFF.Z59" + " applied: list of 2026-12-25",
                                   "diff " + inbound_ / "NODEDIFF.001" + " applied: list of 2027-01-01"}));
  EXPECT_EQ(prepared.newName, lists_ / "NODELIST.001");
  EXPECT_EQ(prepared.newList, weeks_.list001);
  // A false result means the write went well. The new list reaches the folder only here; until
  // then it is held in prepared.
  EXPECT_FALSE(WriteUpdatedList(prepared));
  EXPECT_EQ(lists_.Read("NODELIST.001"), weeks_.list001);
  // The older lists stay beside the new one.
  EXPECT_EQ(FilesIn(lists_), (Texts{"NODELIST.001", "NODELIST.345", "NODELIST.352"}));

  // Run again, nothing is left to do: the diffs lying about are older.
  const PreparedList again = Prepare();
  ASSERT_FALSE(again.failure) << again.failure->message;
  EXPECT_EQ(again.startPath, lists_ / "NODELIST.001");
  // An empty newName says there is nothing to write, and ListToCompile then answers the list
  // already on the disk.
  EXPECT_TRUE(again.newName.empty());
  EXPECT_EQ(again.ListToCompile(), lists_ / "NODELIST.001");
}

// A full list that arrives replaces the diff path; diffs after it still apply.
TEST_F(ListUpdate, AFullListThatArrivesIsTakenAndItsLaterDiffApplied) {
  // The list on the disk is two weeks older than the arriving one and no diff leads from it, so
  // only the full list can bridge the gap. The January diff then has to apply to the list just
  // taken, not to the one on the disk.
  lists_.Write("NODELIST.345", testing::WeeklyList({2026, 12, 11}, {"Zone,2,Old,X,Y,Z,300"}));
  WriteZip(inbound_ / "NODELIST.Z59", "NODELIST.359", weeks_.list359);
  inbound_.Write("NODEDIFF.001", weeks_.diff001);
  const PreparedList prepared = Prepare();
  ASSERT_FALSE(prepared.failure) << prepared.failure->message;
  EXPECT_EQ(prepared.steps, (Texts{"full list " + inbound_ / "NODELIST.Z59" + " (2026-12-25) taken",
                                   "diff " + inbound_ / "NODEDIFF.001" + " applied: list of 2027-01-01"}));
  EXPECT_EQ(prepared.newList, weeks_.list001);
}

// Pointlists with diffs of their own go the same way.
TEST_F(ListUpdate, APointlistWithItsOwnDiff) {
  const testing::Body week1{"Boss,2:240/1", ",1,P1,Bonn,S,-Unpublished-,300"};
  // Week 2 is week 1 with one point added at the end.
  const testing::Body week2{"Boss,2:240/1", ",1,P1,Bonn,S,-Unpublished-,300", ",2,P2,Bonn,S,-Unpublished-,300"};
  lists_.Write("POINTS.359", testing::WeeklyList(weeks_.d359, week1, "Pointlist"));
  // The diff is built from both headers and both bodies: the old header ties it to the list of day
  // 359, the new one belongs to the result of day 001.
  inbound_.Write("PNTDIFF.001",
                 testing::MakeDiff(testing::HeaderFor(weeks_.d359, testing::Joined(week1), "Pointlist"),
                                   testing::HeaderFor(weeks_.d001, testing::Joined(week2), "Pointlist"), week1, week2));
  // Called directly because Prepare is fixed to the NODELIST and NODEDIFF names.
  const PreparedList prepared = PrepareUpdate({lists_.path(), "POINTS", "PNTDIFF"}, {inbound_.path()});
  ASSERT_FALSE(prepared.failure) << prepared.failure->message;
  EXPECT_EQ(prepared.newName, lists_ / "POINTS.001");
  EXPECT_EQ(prepared.newList, testing::WeeklyList(weeks_.d001, week2, "Pointlist"));
}

// Each refusal names its step, and nothing is written.
struct RefusedCase {
  const char* what;
  // Fills two empty folders for the case; the update itself runs afterwards, in the loop.
  std::function<void(const ThreeWeeks&, const TempDir& lists, const TempDir& inbound)> setUp;
  UpdateStep step;
  // Compared with the end of the message, as its start may hold a temporary path. An empty string
  // matches every message, so such a case checks the step alone.
  std::string messageEnd;
};

TEST_F(ListUpdate, RefusedUpdatesNameTheirStepAndWriteNothing) {
  const RefusedCase cases[] = {
      {"a diff whose first line is not the list's",
       [](const ThreeWeeks& w, const TempDir& lists, const TempDir& inbound) {
         lists.Write("NODELIST.352", w.list352);
         std::string diff = w.diff359;
         // One digit changes and the date stays, so the diff must be told apart by its whole first
         // line and not by its day.
         diff.replace(diff.find(" : ") + 3, 1, "9");  // another CRC: another list of that day
         inbound.Write("NODEDIFF.359", diff);
       },
       UpdateStep::kDiff, "is not the first line of the newest list (of 2026-12-18): it applies to another list"},
      {"the first of two diffs missing",
       [](const ThreeWeeks& w, const TempDir& lists, const TempDir& inbound) {
         lists.Write("NODELIST.352", w.list352);
         // This diff starts from the list of day 359, which is neither on the disk nor among the
         // arrivals.
         inbound.Write("NODEDIFF.001", w.diff001);
       },
       UpdateStep::kDiff, "(of 2026-12-18): a diff before it is missing"},
      {"a damaged archive",
       [](const ThreeWeeks& w, const TempDir& lists, const TempDir& inbound) {
         lists.Write("NODELIST.352", w.list352);
         WriteZip(inbound / "NODEDIFF.Z59", "NODEDIFF.359", w.diff359);
         std::string zip = inbound.Read("NODEDIFF.Z59");
         // A zip's local header has 30 fixed bytes and the name takes 12 more, so bytes 40 to 59
         // cover the end of the name and what follows it. XOR with a nonzero value changes every
         // one of them.
         for (std::size_t i = 40; i < 60; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
         inbound.Write("NODEDIFF.Z59", zip);
       },
       UpdateStep::kUnpack, ""},
      {"a diff whose result does not match its CRC",
       [](const ThreeWeeks& w, const TempDir& lists, const TempDir& inbound) {
         lists.Write("NODELIST.352", w.list352);
         std::string diff = w.diff359;
         // The replacement is as long as the original, so the diff's structure stays intact and
         // only the checksum can tell. If the text weren't found, replace would throw rather than
         // let the case run undamaged.
         diff.replace(diff.find(",3,Three"), 8, ",3,Thr3e");
         inbound.Write("NODEDIFF.359", diff);
       },
       UpdateStep::kCrc, ""},
      {"a full list that arrived damaged",
       [](const ThreeWeeks& w, const TempDir& lists, const TempDir& inbound) {
         // A usable older list is on the disk, yet the damaged arrival must fail the update rather
         // than be passed over.
         lists.Write("NODELIST.352", w.list352);
         std::string list = w.list359;
         list.replace(list.find(",3,Three"), 8, ",3,Thr3e");
         inbound.Write("NODELIST.359", list);
       },
       UpdateStep::kCrc, ""},
      {"no list at all", [](const ThreeWeeks&, const TempDir&, const TempDir&) {}, UpdateStep::kFindList,
       ": no NODELIST.nnn found (nor an archive of one)"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // New folders for each case, so no files carry over from the one before.
    TempDir lists, inbound;
    c.setUp(weeks_, lists, inbound);
    // Taken after setUp, so that only what the update itself adds or removes would show.
    const Texts before = FilesIn(lists);
    const PreparedList prepared = PrepareUpdate({lists.path(), "NODELIST", "NODEDIFF"}, {inbound.path()});
    // Fatal because the next lines read the failure; it ends the whole test, leaving later cases
    // unrun.
    ASSERT_TRUE(prepared.failure);
    EXPECT_EQ(prepared.failure->step, c.step) << prepared.failure->message;
    EXPECT_TRUE(prepared.failure->message.ends_with(c.messageEnd)) << prepared.failure->message;
    EXPECT_EQ(FilesIn(lists), before);
  }
}

}  // namespace
}  // namespace listgate::update
