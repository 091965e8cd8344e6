// The index writer: the layout other readers rely on, checked block by block,
// and round trips through the search at one, two and three levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "nodelist/index_layout.h"
#include "nodelist/index_search.h"
#include "nodelist/index_writer.h"
#include "tests/support/index_fixture.h"

namespace listgate::nodelist {
namespace {

using namespace layout;
using testing::Bytes;
using testing::RecordingIndexFile;
using testing::TempIndexFile;

// `count` addresses in ascending order: nodes in several zones and nets, and
// every seventh node followed by two of its points (1 and 3).
std::vector<IndexRecord> Records(int count) {
  std::vector<IndexRecord> records;
  for (int i = 0; static_cast<int>(records.size()) < count; ++i) {
    const NodeAddress node{static_cast<std::uint16_t>(1 + i / 4000), static_cast<std::uint16_t>(100 + (i / 50) % 80),
                           static_cast<std::uint16_t>(2 * (i % 50) + 1), 0};
    records.push_back({node, false, static_cast<std::int32_t>(records.size()) * 40});
    for (std::uint16_t point : {std::uint16_t{1}, std::uint16_t{3}}) {
      if (i % 7 != 0 || static_cast<int>(records.size()) >= count) continue;
      NodeAddress withPoint = node;
      withPoint.point = point;
      records.push_back({withPoint, true, static_cast<std::int32_t>(records.size()) * 40});
    }
  }
  return records;
}

struct Control {
  std::uint16_t blockSize, levels, parity;
  std::int32_t root, high, lowLeaf, highLeaf, freeList;
};

Control ReadControl(const Bytes& file) {
  const unsigned char* b = file.data();
  return {LoadU16(b + control::kBlockSize), LoadU16(b + control::kLevels), LoadU16(b + control::kParity),
          LoadS32(b + control::kRootBlock), LoadS32(b + control::kHighBlock), LoadS32(b + control::kLowLeaf),
          LoadS32(b + control::kHighLeaf), LoadS32(b + control::kFreeList)};
}

struct KeyEntry {
  Bytes key;
  std::int32_t value;
  std::int32_t child;
};

std::vector<KeyEntry> Entries(const unsigned char* block) {
  const bool leaf = LoadS32(block + node::kFirstChild) == node::kLeafMark;
  const std::size_t size = leaf ? entry::kLeafBytes : entry::kBranchBytes;
  std::vector<KeyEntry> entries;
  for (int i = 0; i < LoadS16(block + node::kEntryCount); ++i) {
    const unsigned char* e = block + node::kEntries + static_cast<std::size_t>(i) * size;
    const unsigned char* key = block + LoadU16(e + entry::kKeyOffset);
    entries.push_back({Bytes(key, key + LoadU16(e + entry::kKeyLength)), LoadS32(e + entry::kValue),
                       leaf ? 0 : LoadS32(e + entry::kChild)});
  }
  return entries;
}

Bytes KeyOf(const IndexRecord& record) {
  return record.pointKey
             ? testing::PointKey(record.address.zone, record.address.net, record.address.node, record.address.point)
             : testing::NodeKey(record.address.zone, record.address.net, record.address.node);
}

// Checks every block of a built index against the layout compilers write, and
// answers the number of levels found by walking down the first children.
int CheckLayout(const Bytes& file, const std::vector<IndexRecord>& records) {
  EXPECT_EQ(file.size() % kBlockBytes, 0u);
  const auto blocks = static_cast<std::int32_t>(file.size() / kBlockBytes);
  const Control c = ReadControl(file);
  EXPECT_EQ(c.blockSize, 512);
  EXPECT_EQ(c.root, blocks - 1) << "the root is the last block";
  EXPECT_EQ(c.high, c.root);
  EXPECT_EQ(c.lowLeaf, 1);
  EXPECT_EQ(c.freeList, 0);
  std::uint16_t parity = 0;
  for (std::size_t at = 0; at < 24; at += 2) parity ^= LoadU16(file.data() + at);
  EXPECT_EQ(c.parity, parity);
  for (std::size_t at = 26; at < kBlockBytes; ++at) EXPECT_EQ(file[at], 0) << "control byte " << at;

  // Walk the levels from the root down by their first children.
  std::vector<std::vector<std::int32_t>> levels;  // block numbers, root level first
  std::int32_t first = c.root;
  while (true) {
    std::vector<std::int32_t> level;
    for (std::int32_t b = first; b != 0; b = LoadS32(file.data() + static_cast<std::size_t>(b) * kBlockBytes + node::kNext)) {
      level.push_back(b);
      if (level.size() > static_cast<std::size_t>(blocks)) ADD_FAILURE() << "next links loop";
      if (level.size() > static_cast<std::size_t>(blocks)) return 0;
    }
    levels.push_back(level);
    const std::int32_t down = LoadS32(file.data() + static_cast<std::size_t>(first) * kBlockBytes + node::kFirstChild);
    if (down == node::kLeafMark) break;
    first = down;
  }
  EXPECT_EQ(c.levels, levels.size());
  EXPECT_EQ(levels.front().size(), 1u) << "one root";
  EXPECT_EQ(c.highLeaf, levels.back().back());

  // Blocks: 0, the leaves in order, each branch level, the root last.
  std::int32_t expectedBlock = 1;
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    for (std::size_t i = 0; i < level->size(); ++i) {
      const std::int32_t b = (*level)[i];
      EXPECT_EQ(b, expectedBlock++);
      const unsigned char* block = file.data() + static_cast<std::size_t>(b) * kBlockBytes;
      EXPECT_EQ(LoadS32(block + node::kPrevious), i == 0 ? 0 : (*level)[i - 1]);
      const bool leaf = LoadS32(block + node::kFirstChild) == node::kLeafMark;
      EXPECT_EQ(leaf, level == levels.rbegin()) << "block " << b;
      const std::vector<KeyEntry> entries = Entries(block);
      EXPECT_TRUE(!entries.empty() || records.empty()) << "empty node " << b;
      // Keys packed at the end in entry order, zeros between entries and keys.
      std::size_t keyBytes = 0;
      for (const KeyEntry& e : entries) keyBytes += e.key.size();
      const std::size_t keysAt = kBlockBytes - keyBytes;
      EXPECT_EQ(LoadU16(block + node::kFirstKeyOffset), entries.empty() ? 0u : keysAt);
      std::size_t at = keysAt;
      const std::size_t entrySize = leaf ? entry::kLeafBytes : entry::kBranchBytes;
      for (std::size_t e = 0; e < entries.size(); ++e) {
        EXPECT_EQ(LoadU16(block + node::kEntries + e * entrySize + entry::kKeyOffset), at);
        at += entries[e].key.size();
      }
      for (std::size_t z = node::kEntries + entries.size() * entrySize; z < keysAt; ++z) {
        EXPECT_EQ(block[z], 0) << "block " << b << " byte " << z;
      }
    }
  }
  EXPECT_EQ(expectedBlock, blocks);
  return static_cast<int>(levels.size());
}

TEST(BuildIndexFile, EmptySetGivesOneEmptyLeaf) {
  const Bytes file = BuildIndexFile({});
  ASSERT_EQ(file.size(), 2 * kBlockBytes);
  EXPECT_EQ(CheckLayout(file, {}), 1);
  EXPECT_EQ(LoadS32(file.data() + 512 + node::kFirstChild), -1);
  EXPECT_EQ(LoadS16(file.data() + 512 + node::kEntryCount), 0);
  const NodeAddress any{1, 1, 1, 0};
  const TempIndexFile disk(file);
  EXPECT_EQ(FindInIndex(disk.path(), &any, CompareAddressKey), -1);
}

TEST(BuildIndexFile, FillsNodesAsCompilersDo) {
  // 35 node keys fill a leaf (16 + 35 * 14 = 506); the 36th opens a second
  // leaf and goes up as the root's separator with the same value.
  std::vector<IndexRecord> records;
  for (std::uint16_t n = 1; n <= 36; ++n) records.push_back({{2, 5020, n, 0}, false, n * 10});
  Bytes file = BuildIndexFile(std::vector<IndexRecord>(records.begin(), records.end() - 1));
  EXPECT_EQ(CheckLayout(file, records), 1);
  EXPECT_EQ(Entries(file.data() + 512).size(), 35u);

  file = BuildIndexFile(records);
  EXPECT_EQ(CheckLayout(file, records), 2);
  ASSERT_EQ(file.size(), 4 * kBlockBytes);
  const std::vector<KeyEntry> root = Entries(file.data() + 3 * 512);
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].key, testing::NodeKey(2, 5020, 36));
  EXPECT_EQ(root[0].value, 360);
  EXPECT_EQ(root[0].child, 2);
  EXPECT_EQ(LoadS32(file.data() + 3 * 512 + node::kFirstChild), 1);
  const std::vector<KeyEntry> second = Entries(file.data() + 2 * 512);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].key, root[0].key) << "the separator also starts the next leaf";
}

// Every key of the set appears in the leaves, in order, with its value; every
// branch key repeats a leaf key with the same value; keys are 6 bytes for
// nodes and 8 for points.
void CheckKeys(const Bytes& file, const std::vector<IndexRecord>& records) {
  const auto blocks = file.size() / kBlockBytes;
  std::vector<KeyEntry> leafKeys;
  std::map<Bytes, std::int32_t> branchKeys;
  for (std::size_t b = 1; b < blocks; ++b) {
    const unsigned char* block = file.data() + b * kBlockBytes;
    const bool leaf = LoadS32(block + node::kFirstChild) == node::kLeafMark;
    for (const KeyEntry& e : Entries(block)) {
      if (leaf) leafKeys.push_back(e);
      else branchKeys[e.key] = e.value;
    }
  }
  ASSERT_EQ(leafKeys.size(), records.size());
  std::map<Bytes, std::int32_t> values;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(leafKeys[i].key, KeyOf(records[i])) << i;
    EXPECT_EQ(leafKeys[i].value, records[i].value) << i;
    values[KeyOf(records[i])] = records[i].value;
  }
  for (const auto& [key, value] : branchKeys) EXPECT_EQ(values.at(key), value);
}

// Looks every key up (so the first and last key of every block among them)
// and the neighbours of every key that are not in the set.
void RoundTrip(const Bytes& file, const std::vector<IndexRecord>& records, int levels) {
  std::map<std::tuple<int, int, int, int>, std::int32_t> listed;
  for (const IndexRecord& r : records) {
    listed[{r.address.zone, r.address.net, r.address.node, r.pointKey ? r.address.point : 0}] = r.value;
  }
  auto expected = [&](const NodeAddress& a) {
    const auto found = listed.find({a.zone, a.net, a.node, a.point});
    return found == listed.end() ? -1 : found->second;
  };
  int lookups = 0;
  for (const IndexRecord& r : records) {
    const NodeAddress a = r.address;
    std::vector<NodeAddress> targets = {a};
    for (int d : {-1, 1}) {
      NodeAddress n = a;
      n.node = static_cast<std::uint16_t>(n.node + d);
      targets.push_back(n);
      NodeAddress p = a;
      p.point = static_cast<std::uint16_t>(p.point + d);
      targets.push_back(p);
    }
    for (const NodeAddress& t : targets) {
      RecordingIndexFile recording(file);
      const std::int32_t answer = SearchIndex(recording, &t, CompareAddressKey);
      ASSERT_EQ(answer, expected(t)) << t.zone << ":" << t.net << "/" << t.node << "." << t.point;
      // The control block and at most one block per level.
      ASSERT_LE(recording.reads.size(), static_cast<std::size_t>(levels) + 1);
      if (expected(t) == -1) {
        ASSERT_EQ(recording.reads.size(), static_cast<std::size_t>(levels) + 1);
      }
      ++lookups;
    }
  }
  EXPECT_GT(lookups, 0);
}

TEST(BuildIndexFile, RoundTripsAtOneTwoAndThreeLevels) {
  const struct {
    int keys;
    int levels;
  } sizes[] = {{1, 1}, {30, 1}, {36, 2}, {300, 2}, {1500, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.keys);
    const std::vector<IndexRecord> records = Records(size.keys);
    const Bytes file = BuildIndexFile(records);
    EXPECT_EQ(CheckLayout(file, records), size.levels);
    CheckKeys(file, records);
    RoundTrip(file, records, size.levels);
  }
}

TEST(BuildIndexFile, LevelsNeverEndInAnEmptyBranchNode) {
  // Leaf counts just past a full branch node put a lone child at the end of a
  // level; it gets the separator that opened it once more.
  for (int keys = 960; keys <= 1100; keys += 7) {
    SCOPED_TRACE(keys);
    const std::vector<IndexRecord> records = Records(keys);
    const Bytes file = BuildIndexFile(records);
    CheckLayout(file, records);
    for (std::size_t b = 1; b < file.size() / kBlockBytes; ++b) {
      ASSERT_GT(LoadS16(file.data() + b * kBlockBytes + node::kEntryCount), 0) << "block " << b;
    }
    RoundTrip(file, records, ReadControl(file).levels);
  }
}

TEST(BuildIndexFile, PointsAreFoundOnlyWhereListed) {
  // A node with points 1 and 3, a node without points, and a point whose node
  // has no key of its own.
  const std::vector<IndexRecord> records = {
      {{2, 240, 5, 0}, false, 0},  {{2, 240, 5, 1}, true, 22}, {{2, 240, 5, 3}, true, 44},
      {{2, 240, 6, 0}, false, 66}, {{2, 240, 7, 0}, true, 88}, {{2, 240, 7, 2}, true, 99},
  };
  const Bytes file = BuildIndexFile(records);
  const TempIndexFile disk(file);
  const struct {
    NodeAddress target;
    std::int32_t answer;
  } cases[] = {
      {{2, 240, 5, 0}, 0}, {{2, 240, 5, 1}, 22}, {{2, 240, 5, 2}, -1}, {{2, 240, 5, 3}, 44}, {{2, 240, 5, 4}, -1},
      {{2, 240, 6, 0}, 66}, {{2, 240, 6, 1}, -1}, {{2, 240, 7, 0}, 88}, {{2, 240, 7, 2}, 99}, {{2, 240, 7, 1}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindInIndex(disk.path(), &c.target, CompareAddressKey), c.answer);
}

TEST(BuildIndexFile, ThreeLevelIndexOnDiskFindsEveryKey) {
  const std::vector<IndexRecord> records = Records(1200);
  const TempIndexFile disk(BuildIndexFile(records));
  for (const IndexRecord& r : records) {
    ASSERT_EQ(FindInIndex(disk.path(), &r.address, CompareAddressKey), r.value);
  }
}

TEST(BuildIndexFile, RefusesRecordsOutOfOrder) {
  const IndexRecord node5{{2, 240, 5, 0}, false, 1};
  const IndexRecord node6{{2, 240, 6, 0}, false, 2};
  const IndexRecord point5dot0{{2, 240, 5, 0}, true, 3};
  const IndexRecord nodeWithPoint{{2, 240, 5, 4}, false, 4};
  const std::vector<std::vector<IndexRecord>> bad = {
      {node6, node5}, {node5, node5}, {node5, point5dot0}, {point5dot0, node5}, {nodeWithPoint},
  };
  for (const auto& records : bad) EXPECT_THROW(BuildIndexFile(records), std::invalid_argument);
  EXPECT_NO_THROW(BuildIndexFile(std::vector<IndexRecord>{node5, node6}));
}

}  // namespace
}  // namespace listgate::nodelist
