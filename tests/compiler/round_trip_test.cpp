// Compile a generated nodelist of 40,000 nodes and 100,000 points, then look
// every address up through the module's own search.
#include <gtest/gtest.h>

#include <map>

#include "compiler/compile_job.h"
#include "fidonet/address.h"
#include "fidonet/little_endian.h"
#include "nodelist/index_check.h"
#include "nodelist/index_search.h"
#include "nodelist/v7_data_layout.h"
#include "nodelist/v7_record_reader.h"
#include "tests/compiler/nodelist_generator.h"
#include "tests/support/temp_dir.h"

namespace listgate::compiler {
namespace {

using fidonet::AddressText;
using nodelist::CheckIndex;
using nodelist::IndexCheckResult;
using nodelist::ReadDatRecord;
using nodelist::ReadDtpLine;
namespace dat = nodelist::dat;

using testing::GeneratedLists;
using testing::TempDir;

// The generated lists are built once for the suite and only read by the tests. Each test compiles
// them afresh into folders of its own and starts with empty warnings_, since gtest makes a new
// fixture object per test.
class RoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lists_ = new GeneratedLists(testing::GenerateLists(40000, 100000)); }
  static void TearDownTestSuite() { delete lists_; }

  // Both pointlist forms are written under the name POINTS, so the name gives no hint of the form.
  // The NODEX files land in `folder`, so keeping two results apart takes two folders.
  CompileReport Compile(const TempDir& folder, const std::string& points) {
    folder.Write("NODELIST.184", lists_->nodelist);
    folder.Write("POINTS", points);
    CompileOptions options;
    options.outputDir = folder.path();
    options.nodelists = {folder / "NODELIST.184"};
    options.pointlists = {folder / "POINTS"};
    return CompileNodelists(options, [&](const std::string& w) { warnings_.push_back(w); });
  }

  // Takes the path of the .ndx file and gives the byte offset of the address's record in
  // NODEX.dat, or -1 when the index lacks it.
  static std::int32_t Find(const std::string& index, NodeAddress address) {
    return nodelist::FindInIndex(index.c_str(), &address, nodelist::CompareAddressKey);
  }

  static GeneratedLists* lists_;
  std::vector<std::string> warnings_;
};

GeneratedLists* RoundTrip::lists_ = nullptr;

TEST_F(RoundTrip, EveryListedAddressIsFoundWithItsRecordAndNoOtherIs) {
  TempDir folder;
  const CompileReport report = Compile(folder, lists_->bossPoints);
  // The streamed front() is evaluated only on failure, so it is not called on an empty list.
  EXPECT_TRUE(warnings_.empty()) << warnings_.front();
  ASSERT_EQ(report.nodes, 40000u);
  ASSERT_EQ(report.points, 100000u);
  const std::string index = folder / "NODEX.ndx";
  const std::string records = folder.Read("NODEX.dat");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(records.data());

  // A failed ASSERT leaves just this lambda, so the loops below go on to the next address. The
  // order inside counts: the offset must be non-negative and leave room for the fixed part before
  // a field is read.
  const auto expectListed = [&](const NodeAddress& a) {
    const std::int32_t value = Find(index, a);
    ASSERT_GE(value, 0) << AddressText(a);
    const auto offset = static_cast<std::size_t>(value);
    ASSERT_LE(offset + dat::kFixedSize, records.size());
    const unsigned char* record = bytes + offset;
    // kHubOrPoint is read as a point number only when kFlagPoint is set; for other records the
    // point is taken as 0.
    const bool isPoint = (fidonet::LoadLe16(record + dat::kFlags) & dat::kFlagPoint) != 0;
    const NodeAddress stored{fidonet::LoadLe16(record + dat::kZone), fidonet::LoadLe16(record + dat::kNet),
                             fidonet::LoadLe16(record + dat::kNode),
                             static_cast<std::uint16_t>(isPoint ? fidonet::LoadLe16(record + dat::kHubOrPoint) : 0)};
    ASSERT_EQ(AddressText(stored), AddressText(a));
  };
  for (const NodeAddress& a : lists_->nodes) expectListed(a);
  for (const NodeAddress& a : lists_->points) expectListed(a);

  // Nodes are numbered in threes and hosts have no points: none of these exists.
  std::map<std::uint64_t, std::uint16_t> pointsOf;
  for (const NodeAddress& p : lists_->points) {
    // The key packs three 16-bit numbers without overlap. A boss's points come in rising order
    // from 1, so the last one stored is also their count. Here 39,286 bosses share 100,000 points:
    // the first 21,428 have three, the rest two.
    pointsOf[(std::uint64_t{p.zone} << 32) | (std::uint64_t{p.net} << 16) | p.node] = p.point;
  }
  for (const NodeAddress& a : lists_->nodes) {
    const auto unlisted = [&](NodeAddress u) { ASSERT_EQ(Find(index, u), -1) << AddressText(u); };
    // For node 3 with three points this tries nodes 4 and 2, then point 4.
    if (a.node != 0) {
      unlisted({a.zone, a.net, static_cast<std::uint16_t>(a.node + 1), 0});
      unlisted({a.zone, a.net, static_cast<std::uint16_t>(a.node - 1), 0});
      const auto last = pointsOf.find((std::uint64_t{a.zone} << 32) | (std::uint64_t{a.net} << 16) | a.node);
      const std::uint16_t count = last == pointsOf.end() ? 0 : last->second;
      unlisted({a.zone, a.net, a.node, static_cast<std::uint16_t>(count + 1)});
    } else {
      // These are the zone, region and host entries. The first node of a net is 3, so node 1 is
      // free, and the zones run from 1 to 4, so zone + 100 is too.
      unlisted({a.zone, a.net, 0, 1});
      unlisted({a.zone, a.net, 1, 0});
      unlisted({static_cast<std::uint16_t>(a.zone + 100), a.net, 0, 0});
    }
  }
}

TEST_F(RoundTrip, TheIndexIsGoodAndBothPointlistFormsGiveTheSameIndex) {
  TempDir boss, point;
  Compile(boss, lists_->bossPoints);
  Compile(point, lists_->pointPoints);
  const std::string index = boss.Read("NODEX.ndx");
  EXPECT_EQ(index, point.Read("NODEX.ndx"));
  const IndexCheckResult check =
      CheckIndex({reinterpret_cast<const std::uint8_t*>(index.data()), index.size()});
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_TRUE(check.notes.empty());
  EXPECT_EQ(check.keys, 140000u);
  // Three levels would reach at most 28 * 28 * 31 = 24,304 leaf keys, too few for 140,000; a
  // fourth raises that to 680,512.
  EXPECT_EQ(check.levels, 4u);  // 31 eight-byte keys to a leaf, 28 children to a branch node
}

TEST_F(RoundTrip, TheDtpHoldsEachRawLine) {
  TempDir folder;
  Compile(folder, lists_->bossPoints);
  // Steps of 997 here and 1999 below sample 41 nodes and 51 points from across the lists.
  for (std::size_t i = 0; i < lists_->nodes.size(); i += 997) {
    NodeAddress a = lists_->nodes[i];
    std::string error;
    const auto record = ReadDatRecord(folder / "NODEX.dat", static_cast<std::uint32_t>(Find(folder / "NODEX.ndx", a)), error);
    ASSERT_TRUE(record && record->dtpOffset) << error;
    const auto line = ReadDtpLine(folder / "NODEX.dtp", *record->dtpOffset, false, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(*line, lists_->nodeLines[i]);
  }
  for (std::size_t i = 0; i < lists_->points.size(); i += 1999) {
    std::string error;
    const auto record =
        ReadDatRecord(folder / "NODEX.dat", static_cast<std::uint32_t>(Find(folder / "NODEX.ndx", lists_->points[i])), error);
    ASSERT_TRUE(record && record->dtpOffset) << error;
    EXPECT_EQ(record->address.point, lists_->points[i].point);
    const auto line = ReadDtpLine(folder / "NODEX.dtp", *record->dtpOffset, true, error);
    ASSERT_TRUE(line) << error;
    // pointLines hold the Boss form, so this comparison depends on bossPoints being the list
    // compiled above; lines of the Point form start with Point instead.
    EXPECT_EQ(*line, lists_->pointLines[i]);
  }
}

}  // namespace
}  // namespace listgate::compiler
