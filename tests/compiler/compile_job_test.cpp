#include "compiler/compile_job.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include "compiler/v7_data_writer.h"
#include "fidonet/address.h"
#include "fidonet/little_endian.h"
#include "nodelist/index_search.h"
#include "nodelist/v7_data_layout.h"
#include "nodelist/v7_record_reader.h"
#include "tests/compiler/failing_readdir.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace listgate::compiler {
namespace {

using fidonet::AddressText;
using nodelist::ReadDatRecord;
using nodelist::ReadDtpLine;
using nodelist::dtp::kNoLink;

using testing::TempDir;
using Texts = std::vector<std::string>;

class CompileJob : public ::testing::Test {
 protected:
  CompileReport Compile(Texts nodelists, Texts pointlists = {}) {
    options_.outputDir = folder_.path();
    options_.nodelists.clear();
    options_.pointlists.clear();
    for (const std::string& name : nodelists) options_.nodelists.push_back(folder_ / name);
    for (const std::string& name : pointlists) options_.pointlists.push_back(folder_ / name);
    warnings_.clear();
    return CompileNodelists(options_, [&](const std::string& w) { warnings_.push_back(w); });
  }

  std::int32_t Find(NodeAddress address) const {
    const std::string index = folder_ / "NODEX.ndx";
    return nodelist::FindInIndex(index.c_str(), &address, nodelist::CompareAddressKey);
  }

  std::string LineOf(NodeAddress address) const {
    const std::int32_t value = Find(address);
    if (value == -1) return "(not listed)";
    std::string error;
    const auto record = ReadDatRecord(folder_ / "NODEX.dat", static_cast<std::uint32_t>(value), error);
    if (!record || !record->dtpOffset) return "(no record: " + error + ")";
    const auto line = ReadDtpLine(folder_ / "NODEX.dtp", *record->dtpOffset, address.point != 0, error);
    return line ? *line : "(no line: " + error + ")";
  }

  TempDir folder_;
  CompileOptions options_;
  Texts warnings_;
};

const char* const kList =
    "Zone,2,Europe,Here,Zone_Coord,49-1,9600\r\n"
    "Host,240,Net_240,Bonn,Host_Op,49-228-1,33600,CM\r\n"
    ",1,First_BBS,Bonn,Jo_Doe,49-228-2,9600\r\n"
    ",2,Second_BBS,Koeln,Al_Roe,-Unpublished-,300\r\n";

TEST_F(CompileJob, DatRecordsCarryTheFieldsAndTheDtpTheRawLine) {
  folder_.Write("NODELIST.184", kList);
  const CompileReport report = Compile({"NODELIST.184"});
  EXPECT_EQ(report.nodes, 4u);
  std::string error;
  const auto record = ReadDatRecord(folder_ / "NODEX.dat", static_cast<std::uint32_t>(Find({2, 240, 1, 0})), error);
  ASSERT_TRUE(record) << error;
  EXPECT_EQ(record->address.net, 240);
  EXPECT_EQ(record->address.node, 1);
  EXPECT_EQ(record->name, "FIRST BBS");
  EXPECT_EQ(record->city, "BONN");
  EXPECT_EQ(record->sysop, "JO DOE");
  EXPECT_EQ(record->phone, "49-228-2");
  EXPECT_EQ(record->baud, 9600u);
  EXPECT_EQ(LineOf({2, 240, 1, 0}), ",1,First_BBS,Bonn,Jo_Doe,49-228-2,9600");
  EXPECT_EQ(LineOf({2, 240, 0, 0}), "Host,240,Net_240,Bonn,Host_Op,49-228-1,33600,CM");
  EXPECT_EQ(Find({2, 240, 3, 0}), -1);
  EXPECT_EQ(Find({2, 240, 1, 1}), -1);

  const std::string dtp = folder_.Read("NODEX.dtp");
  ASSERT_GE(dtp.size(), 11u);
  EXPECT_EQ(dtp.substr(0, 5), std::string("\x05\x00\x00\x12\x06", 5));  // size, version, allFixSize, addFixSize
  EXPECT_EQ(dtp.substr(5, 2), std::string("\x01\x00", 2));             // one top system: the zone
  EXPECT_EQ(dtp.substr(7, 4), std::string(4, '\0'));                  // ...at DAT offset 0
}

// The DTP links systems into the nodelist's tree: the zone holds the host,
// the host its nodes, the nodes follow each other on one level; a node's
// points hang below it; equal sysops are chained.
TEST_F(CompileJob, DtpLinksFollowTheNodelistTree) {
  folder_.Write("NODELIST.184", std::string(kList) + "Point,4,P4,Bonn,Jo_Doe,-Unpublished-,300\r\n");
  Compile({"NODELIST.184"});
  const std::string dtp = folder_.Read("NODEX.dtp");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(dtp.data());
  struct Entry {
    std::uint32_t nextSysop, nextLevel;
    std::uint16_t downs;
    std::uint32_t firstDown;
  };
  const auto entryOf = [&](NodeAddress a) {
    std::string error;
    const auto record = ReadDatRecord(folder_ / "NODEX.dat", static_cast<std::uint32_t>(Find(a)), error);
    EXPECT_TRUE(record && record->dtpOffset) << error;
    const std::size_t at = record && record->dtpOffset ? *record->dtpOffset : 0;
    EXPECT_LE(at + 24, dtp.size());
    const bool point = a.point != 0;
    // The entry's offsets pinned here as the DTP layout gives them: next same
    // sysop at 4, next at the same level at 12; a non-point's downs at 18 and
    // first down at 20.
    return Entry{fidonet::LoadLe32(bytes + at + 4), fidonet::LoadLe32(bytes + at + 12),
                 point ? std::uint16_t{0} : fidonet::LoadLe16(bytes + at + 18),
                 point ? kNoLink : fidonet::LoadLe32(bytes + at + 20)};
  };
  const auto dat = [&](NodeAddress a) { return static_cast<std::uint32_t>(Find(a)); };
  const Entry zone = entryOf({2, 2, 0, 0}), host = entryOf({2, 240, 0, 0});
  const Entry first = entryOf({2, 240, 1, 0}), second = entryOf({2, 240, 2, 0}), point = entryOf({2, 240, 2, 4});
  EXPECT_EQ(zone.downs, 1);
  EXPECT_EQ(zone.firstDown, dat({2, 240, 0, 0}));
  EXPECT_EQ(zone.nextLevel, kNoLink);
  EXPECT_EQ(host.downs, 2);
  EXPECT_EQ(host.firstDown, dat({2, 240, 1, 0}));
  EXPECT_EQ(first.nextLevel, dat({2, 240, 2, 0}));
  EXPECT_EQ(second.nextLevel, kNoLink);
  EXPECT_EQ(second.downs, 1);
  EXPECT_EQ(second.firstDown, dat({2, 240, 2, 4}));
  EXPECT_EQ(first.nextSysop, dat({2, 240, 2, 4}));  // Jo_Doe runs the node and the point
  EXPECT_EQ(point.nextSysop, kNoLink);
}

// Found by review: points carried region and hub 0/0 in the DTP. A point is
// reached through its boss and carries the boss's region and hub, whichever
// form its list has; a point kept without a listed boss has none.
TEST_F(CompileJob, PointsCarryTheirBosssRegionAndHubInTheDtp) {
  folder_.Write("NODELIST.184",
                "Zone,2,Z,C,S,P,300\r\nRegion,24,R,C,S,P,300\r\nHost,240,H,C,S,P,300\r\nPoint,9,P,C,S,P,300\r\n"
                "Hub,5,H,C,S,P,300\r\n,6,N,C,S,P,300\r\nPoint,1,P,C,S,P,300\r\n");
  folder_.Write("POINTS.BOS", "Boss,2:240/5\r\n,2,P,C,S,P,300\r\nBoss,2:240/77\r\n,3,P,C,S,P,300\r\n");
  options_.keepOrphanPoints = true;
  Compile({"NODELIST.184"}, {"POINTS.BOS"});
  const std::string dtp = folder_.Read("NODEX.dtp");
  const auto regionAndHub = [&](NodeAddress a) {
    std::string error;
    const auto record = ReadDatRecord(folder_ / "NODEX.dat", static_cast<std::uint32_t>(Find(a)), error);
    EXPECT_TRUE(record && record->dtpOffset) << AddressText(a) << ": " << error;
    const std::size_t at = record && record->dtpOffset ? *record->dtpOffset : 0;
    EXPECT_LE(at + 4, dtp.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(dtp.data()) + at;
    return std::pair<int, int>{fidonet::LoadLe16(bytes), fidonet::LoadLe16(bytes + 2)};
  };
  using RegionHub = std::pair<int, int>;
  EXPECT_EQ(regionAndHub({2, 240, 6, 0}), (RegionHub{24, 5}));
  EXPECT_EQ(regionAndHub({2, 240, 6, 1}), (RegionHub{24, 5}));   // Point/4D line under its node
  EXPECT_EQ(regionAndHub({2, 240, 5, 2}), (RegionHub{24, 5}));   // a hub's point, from a Boss list
  EXPECT_EQ(regionAndHub({2, 240, 0, 9}), (RegionHub{24, 0}));   // a host's point
  EXPECT_EQ(regionAndHub({2, 240, 77, 3}), (RegionHub{0, 0}));   // no listed boss
}

TEST_F(CompileJob, TheFirstDuplicateWinsByDefaultAndTheLastOnRequest) {
  folder_.Write("A.LST", kList);
  folder_.Write("B.LST", "Zone,2,Europe,Here,Zone_Coord,49-1,9600\r\nHost,240,Other,X,Y,Z,300\r\n");
  Compile({"A.LST", "B.LST"});
  EXPECT_EQ(LineOf({2, 240, 0, 0}), "Host,240,Net_240,Bonn,Host_Op,49-228-1,33600,CM");
  EXPECT_EQ(warnings_, (Texts{folder_ / "B.LST:1: 2:2/0 is listed again (kept: " + folder_ / "A.LST:1)",
                              folder_ / "B.LST:2: 2:240/0 is listed again (kept: " + folder_ / "A.LST:2)"}));
  options_.lastDuplicateWins = true;
  const CompileReport report = Compile({"A.LST", "B.LST"});
  EXPECT_EQ(report.duplicates, 2u);
  EXPECT_EQ(LineOf({2, 240, 0, 0}), "Host,240,Other,X,Y,Z,300");
}

TEST_F(CompileJob, PointsWithoutAListedBossAreDroppedOrKept) {
  folder_.Write("NODELIST.184", kList);
  folder_.Write("POINTS", "Boss,2:240/1\r\n,1,P,C,S,P,300\r\nBoss,2:240/9\r\n,1,P,C,S,P,300\r\n,2,P,C,S,P,300\r\n");
  CompileReport report = Compile({"NODELIST.184"}, {"POINTS"});
  EXPECT_EQ(report.points, 1u);
  EXPECT_EQ(report.orphanPoints, 2u);
  EXPECT_EQ(warnings_, (Texts{folder_ / "POINTS:4: boss 2:240/9 is not listed: its 2 points are left out"}));
  EXPECT_NE(Find({2, 240, 1, 1}), -1);
  EXPECT_EQ(Find({2, 240, 9, 1}), -1);

  options_.keepOrphanPoints = true;
  report = Compile({"NODELIST.184"}, {"POINTS"});
  EXPECT_EQ(report.points, 3u);
  EXPECT_EQ(LineOf({2, 240, 9, 2}), ",2,P,C,S,P,300");
  EXPECT_EQ(Find({2, 240, 9, 0}), -1);  // the boss itself stays unlisted
}

TEST_F(CompileJob, APointlistWithoutPointsIsWarnedAbout) {
  folder_.Write("NODELIST.184", kList);
  folder_.Write("POINTS24", "Host,22801,2:240/1,Bonn,Jo_Doe,-Unpublished-,300\r\n,1,Pt,Bonn,Pt_Op,-Unpublished-,300\r\n");
  options_.defaultZone = 2;  // such lists have no Zone line
  const CompileReport report = Compile({"NODELIST.184"}, {"POINTS24"});
  EXPECT_EQ(report.points, 0u);
  EXPECT_EQ(warnings_, (Texts{folder_ / "POINTS24" +
                              ": no points found (pointlists are read in Boss and Point form; a fake-net list is not)"}));
}

TEST_F(CompileJob, DownNodesAreListedUnlessOmitted) {
  folder_.Write("NODELIST.184", std::string(kList) + "Down,3,Gone,X,Y,Z,300\r\n");
  Compile({"NODELIST.184"});
  EXPECT_NE(Find({2, 240, 3, 0}), -1);
  options_.listDown = false;
  EXPECT_EQ(Compile({"NODELIST.184"}).downLeftOut, 1u);
  EXPECT_EQ(Find({2, 240, 3, 0}), -1);
}

TEST_F(CompileJob, TheWildcardMeansTheHighestDayNumber) {
  folder_.Write("NODELIST.045", "Zone,3,Old,X,Y,Z,300\r\n");
  folder_.Write("nodelist.184", kList);
  folder_.Write("NODELIST.TXT", "Zone,4,NotADay,X,Y,Z,300\r\n");
  options_.outputDir = folder_.path();
  options_.nodelists = {folder_ / "NODELIST.*"};
  const CompileReport report = CompileNodelists(options_, [](const std::string&) {});
  EXPECT_EQ(report.inputs, (Texts{folder_ / "nodelist.184"}));
  EXPECT_NE(Find({2, 2, 0, 0}), -1);
  EXPECT_EQ(Find({3, 3, 0, 0}), -1);
  options_.nodelists = {folder_ / "NOTHERE.*"};
  EXPECT_THROW(CompileNodelists(options_, [](const std::string&) {}), CompileError);
}

// The files of an earlier compile, for checking that a failed one leaves them alone.
Texts OutputFiles(const TempDir& folder) {
  Texts names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CompileJob, AnUnreadableListStopsTheJobAndLeavesTheEarlierIndexAlone) {
  folder_.Write("NODELIST.184", kList);
  Compile({"NODELIST.184"});
  const std::string index = folder_.Read("NODEX.ndx"), dat = folder_.Read("NODEX.dat");
  folder_.Write("NEW.LST", "Zone,5,Other,X,Y,Z,300\r\n");
  try {
    Compile({"NEW.LST", "MISSING.LST"});
    FAIL() << "no error";
  } catch (const CompileError& error) {
    EXPECT_EQ(std::string(error.what()), folder_ / "MISSING.LST: cannot read: No such file or directory");
  }
  EXPECT_THROW(Compile({"NEW.LST"}, {"."}), CompileError);  // a folder as a pointlist
  EXPECT_EQ(folder_.Read("NODEX.ndx"), index);
  EXPECT_EQ(folder_.Read("NODEX.dat"), dat);
}

TEST_F(CompileJob, StrictStopsAtAnySkippedLineAndLeavesTheEarlierIndexAlone) {
  folder_.Write("NODELIST.184", kList);
  Compile({"NODELIST.184"});
  const std::string index = folder_.Read("NODEX.ndx"), dat = folder_.Read("NODEX.dat"), dtp = folder_.Read("NODEX.dtp");
  folder_.Write("DAMAGED.LST", std::string(kList) + "Host,250\r\n,1,N,C,S,P,300\r\n");
  folder_.Write("BADPOINT.LST", std::string(kList) + "Point,x,P,C,S,P,300\r\n");
  options_.strict = true;
  for (const char* list : {"DAMAGED.LST", "BADPOINT.LST"}) {
    SCOPED_TRACE(list);
    try {
      Compile({list});
      ADD_FAILURE() << "no error";
    } catch (const CompileError& error) {
      const std::string lines = std::string(list) == "DAMAGED.LST" ? "2 lines" : "1 line";
      EXPECT_EQ(std::string(error.what()), lines + " skipped (--strict): no index written (" + folder_.path() + " untouched)");
    }
    EXPECT_EQ(folder_.Read("NODEX.ndx"), index);
    EXPECT_EQ(folder_.Read("NODEX.dat"), dat);
    EXPECT_EQ(folder_.Read("NODEX.dtp"), dtp);
    EXPECT_EQ(OutputFiles(folder_), (Texts{"BADPOINT.LST", "DAMAGED.LST", "NODELIST.184", "NODEX.dat", "NODEX.dtp", "NODEX.ndx"}));
  }
  EXPECT_EQ(Compile({"NODELIST.184"}).nodes, 4u);  // nothing skipped: strict writes as usual

  options_.strict = false;
  const CompileReport report = Compile({"DAMAGED.LST"});
  EXPECT_EQ(report.skippedLines, 2u);
  EXPECT_EQ(report.skippedBelowDamaged, 1u);
  EXPECT_EQ(report.nodes, 4u);
  EXPECT_EQ(LineOf({2, 240, 1, 0}), ",1,First_BBS,Bonn,Jo_Doe,49-228-2,9600");  // not the 2:250/1 line
}

TEST_F(CompileJob, NothingListedIsAnErrorNotAnEmptyIndex) {
  folder_.Write("EMPTY.LST", ";nothing here\r\n,1,Zoneless,X,Y,Z,300\r\n");
  EXPECT_THROW(Compile({"EMPTY.LST"}), CompileError);
  EXPECT_EQ(OutputFiles(folder_), (Texts{"EMPTY.LST"}));
}

// A full disk, shown with a file size limit: writes past it fail with EFBIG.
TEST_F(CompileJob, AFullDiskStopsTheJobAndLeavesTheEarlierIndexAlone) {
  folder_.Write("NODELIST.184", kList);
  Compile({"NODELIST.184"});
  const std::string index = folder_.Read("NODEX.ndx"), dat = folder_.Read("NODEX.dat"), dtp = folder_.Read("NODEX.dtp");
  std::string big = kList;
  for (int n = 3; n < 2000; ++n) big += "," + std::to_string(n) + ",Some_BBS,Some_City,Some_Sysop,1-2-3,300\r\n";
  folder_.Write("BIG.LST", big);

  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = 20000;  // the DAT of BIG.LST is larger
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_THROW(Compile({"BIG.LST"}), CompileError);
  ::setrlimit(RLIMIT_FSIZE, &unlimited);  // for the tests after it in this process
  EXPECT_EQ(folder_.Read("NODEX.ndx"), index);
  EXPECT_EQ(folder_.Read("NODEX.dat"), dat);
  EXPECT_EQ(folder_.Read("NODEX.dtp"), dtp);
  EXPECT_EQ(OutputFiles(folder_), (Texts{"BIG.LST", "NODELIST.184", "NODEX.dat", "NODEX.dtp", "NODEX.ndx"}));
}

// Found by review: a folder that failed while the wildcard was resolved ended
// the program (a std::filesystem::filesystem_error that nobody caught).
TEST_F(CompileJob, AFolderThatFailsWhileTheWildcardIsResolvedIsACompileError) {
  folder_.Write("NODELIST.184", kList);
  Compile({"NODELIST.184"});
  const std::string index = folder_.Read("NODEX.ndx");
  TempDir lists;
  lists.Write("NODELIST.185", kList);
  options_.nodelists = {lists / "NODELIST.*"};
  // The folder holds ".", ".." and the list: the first entry is found within
  // three calls, so the fourth fails while the folder is being walked.
  testing::FailReaddirAfter(3, EIO);
  try {
    CompileNodelists(options_, [](const std::string&) {});
    ADD_FAILURE() << "no error";
  } catch (const CompileError& error) {
    EXPECT_EQ(std::string(error.what()), lists / "NODELIST.*: cannot read the folder: " + std::strerror(EIO));
  }
  testing::FailReaddirAfter(-1, 0);
  EXPECT_EQ(folder_.Read("NODEX.ndx"), index);
}

// While it lives, a new thread cannot get its stack, so std::thread throws
// std::system_error.
class ThreadsCannotStart {
 public:
  ThreadsCannotStart() {
    ::pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    ::pthread_attr_init(&huge);
    // Seven eighths of the address space, on 32 and on 64 bits.
    const std::size_t size = std::numeric_limits<std::size_t>::max() / 8 * 7;
    ::pthread_attr_setstacksize(&huge, size & ~std::size_t{0xFFFF});
    ::pthread_setattr_default_np(&huge);
    ::pthread_attr_destroy(&huge);
  }
  ~ThreadsCannotStart() {
    ::pthread_setattr_default_np(&saved_);
    ::pthread_attr_destroy(&saved_);
  }
  ThreadsCannotStart(const ThreadsCannotStart&) = delete;
  ThreadsCannotStart& operator=(const ThreadsCannotStart&) = delete;

 private:
  pthread_attr_t saved_{};
};

bool AThreadStarts() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Found by review: when the thread that syncs the data files could not start,
// std::system_error ended the program. The files are synced without it.
TEST_F(CompileJob, WhenNoThreadCanStartTheDataFilesAreSyncedWithoutOne) {
  folder_.Write("NODELIST.184", kList);
  CompileReport report;
  {
    ThreadsCannotStart noThreads;
    ASSERT_FALSE(AThreadStarts());
    report = Compile({"NODELIST.184"});
  }
  EXPECT_TRUE(AThreadStarts());
  EXPECT_EQ(report.nodes, 4u);
  EXPECT_EQ(LineOf({2, 240, 1, 0}), ",1,First_BBS,Bonn,Jo_Doe,49-228-2,9600");
  EXPECT_EQ(OutputFiles(folder_), (Texts{"NODELIST.184", "NODEX.dat", "NODEX.dtp", "NODEX.ndx"}));
}

// Every file operation of a compile failed in turn (no thread started, so
// that they come in one order). Until the new files are complete and on the
// disk, each failure leaves the earlier set exactly as it was, with nothing of
// its own beside it. Only the last three can leave more: the rename of
// NODEX.dtp or of NODEX.ndx (new data files beside the old index) and the
// folder's sync (the new set in place); the index is then the old one or the
// new one, whole, and no temporary file is left.
TEST_F(CompileJob, EachFailingFileOperationLeavesTheEarlierIndexWhole) {
  folder_.Write("NODELIST.184", kList);
  Compile({"NODELIST.184"});
  const std::string newList = std::string(kList) + ",3,Third_BBS,Bonn,Al_Roe,1-2-3,300\r\n";
  TempDir fresh;
  fresh.Write("NEW.LST", newList);
  CompileOptions freshOptions;
  freshOptions.outputDir = fresh.path();
  freshOptions.nodelists = {fresh / "NEW.LST"};
  CompileNodelists(freshOptions, [](const std::string&) {});
  const std::vector<std::uint8_t> newIndex = testing::ReadBytes(fresh / "NODEX.ndx");

  folder_.Write("NEW.LST", newList);
  const auto before = testing::DirectoryContents(folder_.path());
  options_.outputDir = folder_.path();
  options_.nodelists = {folder_ / "NEW.LST"};
  ThreadsCannotStart noThreads;
  int untouched = 0;
  Texts pastThePoint;
  for (int failAt = 1;; ++failAt) {
    ASSERT_LT(failAt, 1000);
    SCOPED_TRACE("operation " + std::to_string(failAt));
    testing::FaultyFileSystem files(failAt);
    try {
      CompileNodelists(options_, [](const std::string&) {}, files);
      break;  // no operation was left to fail
    } catch (const CompileError& error) {
      auto now = testing::DirectoryContents(folder_.path());
      if (now == before) {
        ++untouched;
        continue;
      }
      pastThePoint.push_back(error.what());
      EXPECT_TRUE(now["NODEX.ndx"] == before.at("NODEX.ndx") || now["NODEX.ndx"] == newIndex);
      EXPECT_EQ(now.size(), before.size());  // nothing left beside the set
      for (const auto& [name, bytes] : before) testing::WriteBytes(folder_ / name, bytes);
    }
  }
  EXPECT_GE(untouched, 9);  // three creates, writes and syncs, and the first rename
  const std::string ioError = std::strerror(EIO);
  EXPECT_EQ(pastThePoint, (Texts{folder_ / "NODEX.dtp: cannot rename into place: " + ioError,
                                 folder_ / "NODEX.ndx: cannot rename into place: " + ioError,
                                 folder_.path() + ": cannot sync the folder: " + ioError}));
  EXPECT_EQ(testing::ReadBytes(folder_ / "NODEX.ndx"), newIndex);
}

TEST_F(CompileJob, ListsOutOfOrderAreSorted) {
  // Nets listed downwards, nodes in a zigzag, points of each node backwards:
  // many short runs for the sort to merge.
  std::string list = "Zone,2,Z,C,S,P,300\r\n";
  std::vector<NodeAddress> listed{{2, 2, 0, 0}};
  for (int net = 57; net >= 3; net -= 3) {
    list += "Host," + std::to_string(net) + ",H,C,S,P,300\r\n";
    listed.push_back({2, static_cast<std::uint16_t>(net), 0, 0});
    for (int i = 0; i < 20; ++i) {
      const int node = i % 2 == 0 ? 100 - i : i + 1;
      list += "," + std::to_string(node) + ",N,C,S,P,300\r\n";
      listed.push_back({2, static_cast<std::uint16_t>(net), static_cast<std::uint16_t>(node), 0});
      for (int point = 3; point >= 1; --point) {
        list += "Point," + std::to_string(point) + ",P,C,S,P,300\r\n";
        listed.push_back({2, static_cast<std::uint16_t>(net), static_cast<std::uint16_t>(node),
                          static_cast<std::uint16_t>(point)});
      }
    }
  }
  folder_.Write("ZIGZAG.LST", list);
  const CompileReport report = Compile({"ZIGZAG.LST"});
  EXPECT_EQ(report.nodes + report.points, listed.size());
  EXPECT_TRUE(warnings_.empty());
  for (const NodeAddress& a : listed) EXPECT_NE(Find(a), -1) << AddressText(a);
  EXPECT_EQ(Find({2, 57, 50, 0}), -1);
}

TEST_F(CompileJob, LongNamesAreCutSoThePackedTextFitsItsLength) {
  const std::string longName(255, 'N');
  folder_.Write("L.LST", "Zone,2," + longName + "," + longName + "," + longName + ",P,300\r\n");
  Compile({"L.LST"});
  std::string error;
  const auto record = ReadDatRecord(folder_ / "NODEX.dat", 0, error);
  ASSERT_TRUE(record) << error;
  EXPECT_EQ(record->name, std::string(kMaxDatNameLength, 'N'));
  EXPECT_EQ(record->sysop, std::string(kMaxDatNameLength, 'N'));
  EXPECT_EQ(LineOf({2, 2, 0, 0}), "Zone,2," + longName + "," + longName + "," + longName + ",P,300");
}

}  // namespace
}  // namespace listgate::compiler
