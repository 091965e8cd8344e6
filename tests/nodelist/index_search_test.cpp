// The walk of one search over hand-made index files: which node answers, which
// blocks it reads, and how it treats counts, keys and block numbers that no
// sound file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "nodelist/index_file.h"
#include "nodelist/index_layout.h"
#include "nodelist/index_search.h"
#include "tests/support/index_fixture.h"

namespace listgate::nodelist {
namespace {

using testing::Bytes;
using testing::IndexImage;
using testing::NodeKey;
using testing::PointKey;
using testing::RawEntry;
using testing::RawNode;
using testing::RecordingIndexFile;

constexpr std::int32_t B(std::int32_t block) { return block * 512; }

int comparisons = 0;
int CountingCompare(unsigned char* keyCopy, const void* target, int keyLength) {
  ++comparisons;
  return CompareAddressKey(keyCopy, target, keyLength);
}

struct Outcome {
  std::int32_t answer;
  std::vector<std::int32_t> reads;
};

Outcome Search(const Bytes& file, NodeAddress target) {
  RecordingIndexFile recording(file);
  comparisons = 0;
  const std::int32_t answer = SearchIndex(recording, &target, CountingCompare);
  return {answer, recording.reads};
}

NodeAddress Node(std::uint16_t node) { return {1, 1, node, 0}; }

// Root (block 1): a branch with keys 1:1/10, 20, 30, 40 over leaves 2..6; each
// leaf holds the separator above it and one key in between.
Bytes TwoLevelTree() {
  IndexImage image(512, 1);
  image.Block(1, RawNode{2,
                         {{NodeKey(1, 1, 10), 110, 3},
                          {NodeKey(1, 1, 20), 120, 4},
                          {NodeKey(1, 1, 30), 130, 5},
                          {NodeKey(1, 1, 40), 140, 6}}});
  image.Block(2, RawNode{-1, {{NodeKey(1, 1, 3), 3}, {NodeKey(1, 1, 5), 5}}});
  for (std::uint16_t i = 1; i <= 4; ++i) {
    const auto low = static_cast<std::uint16_t>(10 * i);
    image.Block(2 + i, RawNode{-1, {{NodeKey(1, 1, low), 100 + low}, {NodeKey(1, 1, low + 5), low + 5}}});
  }
  return image.bytes();
}

TEST(SearchIndex, BranchNodeAnswersOrDescendsAsItsKeysOrderTheTarget) {
  const Bytes tree = TwoLevelTree();
  struct Case {
    const char* name;
    std::uint16_t node;
    std::int32_t answer;
    std::vector<std::int32_t> reads;
  } cases[] = {
      {"equal to a branch key: answers without descending", 20, 120, {0, B(1)}},
      {"equal to the first branch key", 10, 110, {0, B(1)}},
      {"equal to the last branch key", 40, 140, {0, B(1)}},
      {"below every branch key: firstChild", 5, 5, {0, B(1), B(2)}},
      {"between entries 2 and 3: the child of entry 2", 35, 35, {0, B(1), B(5)}},
      {"between entries 0 and 1: the child of entry 0", 15, 15, {0, B(1), B(3)}},
      {"above every branch key: the child of the last", 45, 45, {0, B(1), B(6)}},
      {"leaf: below its first key", 1, -1, {0, B(1), B(2)}},
      {"leaf: between two keys", 4, -1, {0, B(1), B(2)}},
      {"leaf: above all its keys", 9, -1, {0, B(1), B(2)}},
      {"leaf: above everything", 60, -1, {0, B(1), B(6)}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Search(tree, Node(c.node));
    EXPECT_EQ(outcome.answer, c.answer) << c.name;
    EXPECT_EQ(outcome.reads, c.reads) << c.name;
  }
}

TEST(SearchIndex, RootLeafIsScannedAndAPointIsNotItsNode) {
  IndexImage image(512, 1);
  image.Block(1, RawNode{-1, {{NodeKey(2, 240, 5), 0}, {PointKey(2, 240, 5, 7), 22}, {NodeKey(2, 240, 6), 44}}});
  EXPECT_EQ(Search(image.bytes(), {2, 240, 5, 0}).answer, 0);  // 0 is an ordinary value
  EXPECT_EQ(Search(image.bytes(), {2, 240, 5, 7}).answer, 22);
  EXPECT_EQ(Search(image.bytes(), {2, 240, 5, 6}).answer, -1);
  EXPECT_EQ(Search(image.bytes(), {2, 240, 6, 7}).answer, -1);  // no 8-byte key for it
  EXPECT_EQ(Search(image.bytes(), {2, 240, 6, 0}).answer, 44);
}

TEST(SearchIndex, FirstOfEqualKeysWinsAndAStoredMinusOneMeansNotFound) {
  IndexImage leaf(512, 1);
  leaf.Block(1, RawNode{-1, {{NodeKey(1, 1, 1), 7}, {NodeKey(1, 1, 1), 8}, {NodeKey(1, 1, 2), -1}}});
  EXPECT_EQ(Search(leaf.bytes(), Node(1)).answer, 7);
  EXPECT_EQ(Search(leaf.bytes(), Node(2)).answer, -1);

  IndexImage branch(512, 1);
  branch.Block(1, RawNode{2, {{NodeKey(1, 1, 1), 7, 2}, {NodeKey(1, 1, 1), 8, 2}}});
  branch.Block(2, RawNode{-1, {{NodeKey(1, 1, 1), 9}}});
  EXPECT_EQ(Search(branch.bytes(), Node(1)).answer, 7);
}

TEST(SearchIndex, EntryCountsAtTheEdgeOfMeaning) {
  const RawEntry only{NodeKey(1, 1, 0), 10, 2};  // below the target: descend to its child
  const RawNode leaf{-1, {{NodeKey(1, 1, 1), 11}}};
  auto tree = [&](std::int16_t rootCount, std::int16_t leafCount) {
    IndexImage image(512, 1);
    image.Block(1, RawNode{2, {only}, rootCount});
    RawNode counted = leaf;
    counted.entryCount = leafCount;
    image.Block(2, counted);
    return image.bytes();
  };
  // Branch count 0: not found, nothing further read, nothing compared.
  Outcome outcome = Search(tree(0, 1), Node(1));
  EXPECT_EQ(outcome.answer, -1);
  EXPECT_EQ(outcome.reads, (std::vector<std::int32_t>{0, B(1)}));
  EXPECT_EQ(comparisons, 0);
  // Negative branch count: nothing compared in it, the walk goes to firstChild.
  for (std::int16_t count : {std::int16_t{-1}, std::int16_t{-32768}}) {
    outcome = Search(tree(count, 1), Node(1));
    EXPECT_EQ(outcome.answer, 11) << count;
    EXPECT_EQ(outcome.reads, (std::vector<std::int32_t>{0, B(1), B(2)})) << count;
    EXPECT_EQ(comparisons, 1) << count;
  }
  // Leaf count 0 or less: not found.
  for (std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
    EXPECT_EQ(Search(tree(1, count), Node(1)).answer, -1) << count;
  }
  EXPECT_EQ(Search(tree(1, 1), Node(1)).answer, 11);
}

// Damaged files, each bound from both sides: the sound side of the limit
// answers the value, the other side -1, and neither reads past a buffer.
struct Damage {
  const char* name;
  Bytes file;
  NodeAddress target;
  std::int32_t answer;
};

// A node whose entries all have 0-byte keys (0:0/0, below any real target)
// except the last, whose 4-byte key 1:2 (node 0) lies at keyAt.
RawNode FullNode(std::int32_t firstChild, int entries, std::uint16_t keyAt, std::int16_t count) {
  RawNode node{firstChild, {}, count};
  for (int i = 0; i + 1 < entries; ++i) node.entries.push_back({{}, i, 7});
  node.entries.push_back({{}, 4242, 7, keyAt, std::uint16_t{4}});
  return node;
}

Bytes FullBranch(std::int16_t count) {
  // 41 branch entries end at byte 508; the last key takes bytes 508..511.
  IndexImage image(512, 1);
  image.Block(1, FullNode(2, 41, 508, count));
  image.Put(B(1) + 508, Bytes{1, 0, 2, 0});
  image.Block(2, RawNode{-1, {{NodeKey(1, 2, 0), 1}}});
  return image.bytes();
}

Bytes FullLeaf(std::int16_t count) {
  // 62 leaf entries fill the block; the last key lies in the header's
  // `previous` field, which the search does not use.
  IndexImage image(512, 1);
  image.Block(1, FullNode(-1, 62, 4, count));
  image.Put(B(1) + 4, Bytes{1, 0, 2, 0});
  return image.bytes();
}

Bytes KeyAt(std::uint16_t keyOffset, std::uint16_t keyLength) {
  IndexImage image(512, 1);
  image.Block(1, RawNode{-1, {{{}, 77, 0, keyOffset, keyLength}}});
  Bytes key = PointKey(1, 1, 1, 0);
  key.resize(std::max<std::size_t>(keyLength, key.size()), 0xEE);  // bytes behind the eighth are not compared
  const std::size_t room = keyOffset >= 512 ? 0 : 512 - std::size_t{keyOffset};
  image.Put(B(1) + keyOffset, std::span<const std::uint8_t>(key).first(std::min(room, key.size())));
  return image.Resize(B(2)).bytes();
}

// A chain of `levels` nodes from the root down: branch nodes whose one key
// sorts above the target, so each walk goes to firstChild, then a leaf.
Bytes Chain(int levels) {
  IndexImage image(512, 1);
  for (int level = 1; level < levels; ++level) {
    image.Block(level, RawNode{level + 1, {{NodeKey(9, 9, 9), 99, level + 1}}});
  }
  image.Block(levels, RawNode{-1, {{NodeKey(1, 1, 1), 5}}});
  return image.bytes();
}

Bytes Loop(std::int32_t firstChild, std::int32_t child) {
  IndexImage image(512, 1);
  image.Block(1, RawNode{firstChild, {{NodeKey(1, 1, 5), 55, child}}});
  image.Block(2, RawNode{1, {{NodeKey(1, 1, 5), 55, 1}}});
  return image.bytes();
}

Bytes ZeroBlockSize(std::int16_t controlAsEntryCount) {
  // Every block is at offset 0: the control block is read as the root node,
  // its rootBlock field as firstChild's upper half.
  IndexImage image(0, 1);
  image.Put(layout::node::kEntryCount, Bytes{static_cast<std::uint8_t>(controlAsEntryCount & 0xFF),
                                             static_cast<std::uint8_t>((controlAsEntryCount >> 8) & 0xFF)});
  return image.Resize(2048).bytes();
}

Bytes Leaf11(std::uint16_t blockSize, std::int32_t root, std::size_t at, std::size_t fileSize) {
  IndexImage image(blockSize, root);
  image.Node(at, RawNode{-1, {{NodeKey(1, 1, 1), 11}}});
  return image.Resize(fileSize).bytes();
}

TEST(SearchIndex, DamagedFilesAnswerRightOrNotFoundAndAlwaysEnd) {
  const NodeAddress key{1, 1, 1, 0};
  const NodeAddress full{1, 2, 0, 0};
  const Damage cases[] = {
      {"branch with 41 entries", FullBranch(41), full, 4242},
      {"branch with 42 entries", FullBranch(42), full, -1},
      {"leaf with 62 entries", FullLeaf(62), full, 4242},
      {"leaf with 63 entries", FullLeaf(63), full, -1},
      {"leaf with 32767 entries", FullLeaf(32767), full, -1},
      {"key ending at byte 512", KeyAt(506, 6), key, 77},
      {"key ending at byte 513", KeyAt(507, 6), key, -1},
      {"key at offset 65535", KeyAt(65535, 6), key, -1},
      {"key of 159 bytes", KeyAt(512 - 159, 159), key, 77},
      {"key of 160 bytes", KeyAt(512 - 160, 160), key, -1},
      {"key of 65535 bytes", KeyAt(504, 65535), key, -1},
      {"32 levels", Chain(kMaxIndexLevels), key, 5},
      {"33 levels", Chain(kMaxIndexLevels + 1), key, -1},
      {"child leading back to the root", Loop(2, 1), {1, 1, 6, 0}, -1},
      {"firstChild leading back through a second node", Loop(2, 2), {1, 1, 4, 0}, -1},
      {"firstChild leading to itself", Loop(1, 2), {1, 1, 4, 0}, -1},
      {"blockSize 0, control block read as a branch with count 0", ZeroBlockSize(0), key, -1},
      {"blockSize 0, control block read as a branch with count -1", ZeroBlockSize(-1), key, -1},
      {"negative root", Leaf11(512, -1, B(1), B(2)), key, -1},
      {"root at the lowest negative block", Leaf11(512, INT32_MIN, B(1), B(2)), key, -1},
      {"file cut at 511 bytes", Leaf11(512, 1, B(1), 511), key, -1},
      {"root cut one byte short", Leaf11(512, 1, B(1), B(2) - 1), key, -1},
      {"root whole", Leaf11(512, 1, B(1), B(2)), key, 11},
      {"blockSize 256, root ending at the end of the file", Leaf11(256, 2, 512, 1024), key, 11},
      {"blockSize 256, root beginning 256 bytes before the end", Leaf11(256, 3, 768, 1024), key, -1},
      {"blockSize 1024: only 512 bytes of the root read", Leaf11(1024, 1, 1024, 1536), key, 11},
  };
  for (const Damage& c : cases) EXPECT_EQ(Search(c.file, c.target).answer, c.answer) << c.name;
}

TEST(SearchIndex, BlockOffsetsOutsideThirtyTwoBitsAreNeverRequested) {
  // 512 * 4194303 = 2147483136 still fits: it is asked for (and is not there).
  // 512 * 4194304 = 2^31 does not: it is refused before any read.
  const Outcome fits = Search(Leaf11(512, 4194303, B(1), B(2)), {1, 1, 1, 0});
  EXPECT_EQ(fits.answer, -1);
  EXPECT_EQ(fits.reads, (std::vector<std::int32_t>{0, 2147483136}));
  const Outcome overflows = Search(Leaf11(512, 4194304, B(1), B(2)), {1, 1, 1, 0});
  EXPECT_EQ(overflows.answer, -1);
  EXPECT_EQ(overflows.reads, (std::vector<std::int32_t>{0}));
  const Outcome huge = Search(Leaf11(65535, INT32_MAX, B(1), B(2)), {1, 1, 1, 0});
  EXPECT_EQ(huge.reads, (std::vector<std::int32_t>{0}));
}

TEST(SearchIndex, WalkEndsWithinTheLevelBound) {
  const Outcome outcome = Search(Loop(2, 1), {1, 1, 6, 0});
  EXPECT_EQ(outcome.answer, -1);
  EXPECT_EQ(outcome.reads.size(), static_cast<std::size_t>(kMaxIndexLevels) + 1);
}

// Bytes in memory whose read number `failing` (counted from 0) fails.
class FailingIndexFile final : public IndexFile {
 public:
  FailingIndexFile(std::span<const std::uint8_t> bytes, int failing) : memory_(bytes), failing_(failing) {}
  bool ReadAt(std::int32_t byteOffset, unsigned char* buffer) override {
    if (reads++ == failing_) return false;
    return memory_.ReadAt(byteOffset, buffer);
  }
  int reads = 0;

 private:
  MemoryIndexFile memory_;
  int failing_;
};

TEST(SearchIndex, AFailedReadAtAnyLevelEndsTheSearch) {
  const Bytes tree = TwoLevelTree();
  const NodeAddress target = Node(35);
  for (int failing = 0; failing < 3; ++failing) {
    FailingIndexFile file(tree, failing);
    EXPECT_EQ(SearchIndex(file, &target, CompareAddressKey), -1) << failing;
    EXPECT_EQ(file.reads, failing + 1) << "nothing is read after a failed read";
  }
  FailingIndexFile whole(tree, 3);
  EXPECT_EQ(SearchIndex(whole, &target, CompareAddressKey), 35);
}

TEST(ReadIndexBlock, DeliversWholeBlocksOnly) {
  const Bytes bytes(1024 + 100, 0x5A);
  MemoryIndexFile file(bytes);
  unsigned char buffer[512];
  EXPECT_EQ(ReadIndexBlock(file, 0, buffer), buffer);
  EXPECT_EQ(ReadIndexBlock(file, 612, buffer), buffer);
  EXPECT_EQ(ReadIndexBlock(file, 613, buffer), nullptr);
  EXPECT_EQ(ReadIndexBlock(file, -1, buffer), nullptr);
  EXPECT_EQ(ReadIndexBlock(file, INT32_MAX, buffer), nullptr);
}

}  // namespace
}  // namespace listgate::nodelist
