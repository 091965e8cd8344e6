/*
 * Builds a sound index in memory, damages it at one chosen spot and checks what CheckIndex
 * reports. The helpers turn a block and entry number into a byte offset, so a damage can be aimed
 * at a count, a key, a child or a field of the control block. A change to the control block has to
 * be followed by FixParity where the parity itself is not what is being tested. Problems are
 * breaches of the structure, while notes are oddities that leave it valid, and the tests hold the
 * two apart.
 */
#include "nodelist/index_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fidonet/little_endian.h"
#include "nodelist/index_layout.h"
#include "nodelist/index_writer.h"

namespace listgate::nodelist {
namespace {

using namespace layout;

constexpr std::size_t kKeyNode = 4;  // the node number within an address key

// An index of `count` node keys 2:100/1, 2:100/2, ...: 300 keys give 9 leaves
// under one root (block 10).
std::vector<std::uint8_t> GoodIndex(std::size_t count = 300, std::size_t step = 1) {
  std::vector<nodelist::IndexRecord> records;
  for (std::size_t i = 1; i <= count; ++i) {
    // Record i gets node number i * step and value i * 10, so the keys come out in rising order.
    // count * step has to stay below 65536, or the node number wraps and the order is lost.
    records.push_back(
        {NodeAddress{2, 100, static_cast<std::uint16_t>(i * step), 0}, false, static_cast<std::int32_t>(i * 10)});
  }
  return nodelist::BuildIndexFile(records);
}

IndexCheckResult Check(const std::vector<std::uint8_t>& file) { return CheckIndex(file); }

void Put16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value) {
  fidonet::StoreLe16(file.data() + at, value);
}

// The cast keeps the bit pattern, so a negative number is stored in two's complement.
void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::int32_t value) {
  fidonet::StoreLe32(file.data() + at, static_cast<std::uint32_t>(value));
}

// Rewrites the control block's parity after a change to it.
void FixParity(std::vector<std::uint8_t>& file) {
  // The parity is the exclusive or of the 16-bit words in front of it. The loop stops before the
  // parity word itself, so the old value does not enter the new one.
  std::uint16_t parity = 0;
  for (std::size_t i = 0; i < control::kParity; i += 2) {
    parity = static_cast<std::uint16_t>(parity ^ fidonet::LoadLe16(file.data() + i));
  }
  Put16(file, control::kParity, parity);
}

// Read from the file at each call, so a damage that overwrites the root field has to do so after
// any use of this.
std::size_t Root(const std::vector<std::uint8_t>& file) { return fidonet::LoadLe32(file.data() + control::kRootBlock); }
// Where entry i of a block begins, and where its key lies.
std::size_t Entry(std::size_t block, std::size_t i, bool leaf) {
  // Leaf and branch entries differ in size, so `leaf` must fit the block, or the offset lands in
  // the middle of another entry.
  return block * kBlockBytes + node::kEntries + i * (leaf ? entry::kLeafBytes : entry::kBranchBytes);
}
// The key offset stored in an entry counts from the start of its block, not of the file.
std::size_t KeyAt(const std::vector<std::uint8_t>& file, std::size_t block, std::size_t i, bool leaf) {
  return block * kBlockBytes + fidonet::LoadLe16(file.data() + Entry(block, i, leaf) + entry::kKeyOffset);
}

TEST(IndexCheck, AGoodIndexGivesLevelsBlocksAndKeys) {
  const IndexCheckResult result = Check(GoodIndex());
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  EXPECT_TRUE(result.notes.empty());
  EXPECT_EQ(result.levels, 2u);
  EXPECT_EQ(result.leaves, 9u);
  EXPECT_EQ(result.blocks, 10u);
  EXPECT_EQ(result.keys, 300u);
  // Nine leaves need eight separators between them. These are counted apart from the 300 keys in
  // the leaves.
  EXPECT_EQ(result.branchKeys, 8u);
  // Three keys fit into one leaf, which is then the root itself: one level.
  const IndexCheckResult one = Check(GoodIndex(3));
  EXPECT_TRUE(one.problems.empty());
  EXPECT_EQ(one.levels, 1u);
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<std::uint8_t>&);
  const char* problem;  // the first problem reported
};

// Each damage starts from the default GoodIndex: block 0 is the control block, 1 to 9 are leaves
// and 10 is the root. That makes 11 the first block number past the end, and 62 and 41 the highest
// counts that fit, so 63 and 42 are one too many. Cutting off a single byte leaves 10 whole
// blocks, which puts the root past the end.
const Damage kDamages[] = {
    {"parity", [](std::vector<std::uint8_t>& f) { f[control::kParity] ^= 1; }, "block 0: parity"},
    {"leaf count 63 beyond the block",
     [](std::vector<std::uint8_t>& f) { Put16(f, kBlockBytes + node::kEntryCount, 63); },
     "block 1: entry count 63 does not fit in the block (at most 62 in a leaf)"},
    {"branch count 42 beyond the block",
     [](std::vector<std::uint8_t>& f) { Put16(f, Root(f) * kBlockBytes + node::kEntryCount, 42); },
     "block 10: entry count 42 does not fit in the block (at most 41 in a branch node)"},
    {"negative count", [](std::vector<std::uint8_t>& f) { Put16(f, 2 * kBlockBytes + node::kEntryCount, 0xFFFF); },
     "block 2: entry count -1 is negative"},
    {"keys out of order", [](std::vector<std::uint8_t>& f) { Put16(f, KeyAt(f, 3, 5, true) + kKeyNode, 1); },
     "block 3 entry 5: key 2:100/1 sorts below the key"},
    {"key outside its branch", [](std::vector<std::uint8_t>& f) { Put16(f, KeyAt(f, 2, 0, true) + kKeyNode, 400); },
     "block 2 entry 0: key 2:100/400 is outside the range its parent gives"},
    {"key beyond the block", [](std::vector<std::uint8_t>& f) { Put16(f, Entry(1, 0, true) + entry::kKeyOffset, 510); },
     "block 1 entry 0: key at 510 of 6 bytes lies outside the block"},
    {"odd key length", [](std::vector<std::uint8_t>& f) { Put16(f, Entry(1, 0, true) + entry::kKeyLength, 7); },
     "block 1 entry 0: key of 7 bytes (an address key has 6 or 8)"},
    {"child leading back",
     [](std::vector<std::uint8_t>& f) {
       Put32(f, Entry(Root(f), 2, false) + entry::kChild, static_cast<std::int32_t>(Root(f)));
     },
     "block 10: a child leads back to this block, which is above it in the tree"},
    {"child past the end", [](std::vector<std::uint8_t>& f) { Put32(f, Entry(Root(f), 0, false) + entry::kChild, 11); },
     "block 10 entry 0 child: 11 is past the end of the file"},
    {"empty branch node", [](std::vector<std::uint8_t>& f) { Put16(f, Root(f) * kBlockBytes + node::kEntryCount, 0); },
     "block 10: empty branch node: some readers answer \"not found\" for every key below it"},
    {"root past the end",
     [](std::vector<std::uint8_t>& f) {
       Put32(f, control::kRootBlock, 11);
       // Without this the parity would no longer match, and that could be reported ahead of the
       // root.
       FixParity(f);
     },
     "block 0: root block 11 is past the end of the file (11 blocks)"},
    {"block size 0",
     [](std::vector<std::uint8_t>& f) {
       Put16(f, control::kBlockSize, 0);
       FixParity(f);
     },
     "block 0: block size 0 is below 512: blocks overlap"},
    {"levels wrong",
     [](std::vector<std::uint8_t>& f) {
       Put16(f, control::kLevels, 3);
       FixParity(f);
     },
     "block 0: levels 3, the tree has 2"},
    {"cut at 511 bytes", [](std::vector<std::uint8_t>& f) { f.resize(511); },
     "file: shorter than one 512-byte block (511 bytes)"},
    {"cut inside the root", [](std::vector<std::uint8_t>& f) { f.resize(f.size() - 1); },
     "block 0: root block 10 is past the end of the file (10 blocks)"},
};

TEST(IndexCheck, EachDamageIsReported) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    std::vector<std::uint8_t> file = GoodIndex();
    damage.apply(file);
    const IndexCheckResult result = Check(file);
    // An assertion that stops the test, since front() below needs at least one problem.
    ASSERT_FALSE(result.problems.empty());
    // Only the beginning of the first problem is compared, so the table may leave out the rest of
    // a message. Problems that follow from the first are not looked at.
    EXPECT_EQ(result.problems.front().substr(0, std::string(damage.problem).size()), damage.problem)
        << result.problems.front();
  }
}

// Every single-byte change of a two-level index ends, and no problem is
// invented for a change the structure does not see (a value).
TEST(IndexCheck, EveryByteFlipEndsAndValuesAreNotProblems) {
  const std::vector<std::uint8_t> good = GoodIndex();
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::vector<std::uint8_t> file = good;
    // The mask is not zero, so the byte does change at every position.
    file[at] ^= 0xA5;
    // The result is dropped on purpose: a flip may or may not be a problem, and what counts is
    // that the check returns.
    Check(file);
  }
  std::vector<std::uint8_t> file = good;
  Put32(file, Entry(1, 3, true) + entry::kValue, 12345);
  EXPECT_TRUE(Check(file).problems.empty());
}

TEST(IndexCheck, ABranchKeyInNoLeafIsANote) {
  // Keys 2:100/2, /4, ...: moving the root's first separator down by one
  // keeps the order but names a key that no leaf holds.
  std::vector<std::uint8_t> file = GoodIndex(300, 2);
  // With step 2 the node numbers are all even, so the lowered separator is odd and matches no key.
  // With step 1 it would name the neighbouring key, and there would be nothing to note.
  const std::size_t key = KeyAt(file, Root(file), 0, false);
  Put16(file, key + kKeyNode, static_cast<std::uint16_t>(fidonet::LoadLe16(file.data() + key + kKeyNode) - 1));
  const IndexCheckResult result = Check(file);
  EXPECT_TRUE(result.problems.empty()) << result.problems.front();
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_NE(result.notes.front().find("in no leaf: readers that look only in leaves miss them"), std::string::npos);
}

}  // namespace
}  // namespace listgate::nodelist
