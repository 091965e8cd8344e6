// FindInIndex on files on disk: what it opens, that it closes every file once
// whatever happens, that it caches nothing and takes no heap memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nodelist/index_search.h"
#include "tests/support/allocation_hook.h"
#include "tests/support/index_fixture.h"

namespace listgate::nodelist {
namespace {

using testing::Bytes;
using testing::IndexImage;
using testing::OpenFilesMark;
using testing::NodeKey;
using testing::RawNode;
using testing::TempIndexFile;

// An index whose block 1 is a leaf with a single key, 2:240/5. The caller picks the value, so two
// images that differ only in it can be told apart by the answer.
Bytes OneLeaf(std::int32_t value) {
  IndexImage image(512, 1);
  image.Block(1, RawNode{-1, {{NodeKey(2, 240, 5), value}}});
  return image.bytes();
}

const NodeAddress kListed{2, 240, 5, 0};

TEST(FindInIndex, FindsAKeyInAFileOnDisk) {
  const TempIndexFile file(OneLeaf(480));
  EXPECT_EQ(FindInIndex(file.path(), &kListed, CompareAddressKey), 480);
  const NodeAddress other{2, 240, 6, 0};
  EXPECT_EQ(FindInIndex(file.path(), &other, CompareAddressKey), -1);
}

// Whatever keeps the index from being read, the caller sees the same -1 as for a key that is not
// listed. The last file, of 511 bytes, is one short of a whole 512-byte block.
TEST(FindInIndex, PathsThatAreNoIndexAnswerNotFound) {
  const std::string folder = ::testing::TempDir();
  EXPECT_EQ(FindInIndex((folder + "/no-such-nodex.ndx").c_str(), &kListed, CompareAddressKey), -1);
  EXPECT_EQ(FindInIndex(folder.c_str(), &kListed, CompareAddressKey), -1);
  EXPECT_EQ(FindInIndex("", &kListed, CompareAddressKey), -1);
  EXPECT_EQ(FindInIndex(nullptr, &kListed, CompareAddressKey), -1);
  const TempIndexFile empty(Bytes{});
  EXPECT_EQ(FindInIndex(empty.path(), &kListed, CompareAddressKey), -1);
  const TempIndexFile shortFile(Bytes(511, 0));
  EXPECT_EQ(FindInIndex(shortFile.path(), &kListed, CompareAddressKey), -1);
}

TEST(FindInIndex, OpensNothingNewAndLeavesNoFileOpen) {
  const std::string missing = ::testing::TempDir() + "/no-such-nodex.ndx";
  const TempIndexFile good(OneLeaf(480));
  Bytes cut = OneLeaf(480);
  // One byte less leaves the last block incomplete, so this lookup fails after the file was
  // opened, unlike the one on the missing path.
  cut.resize(cut.size() - 1);
  const TempIndexFile damaged(cut);
  // Taken once both files are written, so that only the lookups lie between the two marks. A
  // hundred rounds of four lookups make even a rare leak add up.
  const long before = OpenFilesMark();
  for (int round = 0; round < 100; ++round) {
    EXPECT_EQ(FindInIndex(good.path(), &kListed, CompareAddressKey), 480);
    EXPECT_EQ(FindInIndex(damaged.path(), &kListed, CompareAddressKey), -1);
    EXPECT_EQ(FindInIndex(missing.c_str(), &kListed, CompareAddressKey), -1);
    EXPECT_EQ(FindInIndex(::testing::TempDir().c_str(), &kListed, CompareAddressKey), -1);
  }
  EXPECT_EQ(OpenFilesMark(), before);
  EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing index must not be created";
}

// The path stays the same while the content changes: 960 instead of 480 shows that no earlier
// answer is reused, and the cut to 100 bytes must give -1 rather than the last good value.
TEST(FindInIndex, SeesTheFileAsItIsAtEachCall) {
  const TempIndexFile file(OneLeaf(480));
  EXPECT_EQ(FindInIndex(file.path(), &kListed, CompareAddressKey), 480);
  file.Rewrite(OneLeaf(960));
  EXPECT_EQ(FindInIndex(file.path(), &kListed, CompareAddressKey), 960);
  file.Rewrite(Bytes(100, 0));
  EXPECT_EQ(FindInIndex(file.path(), &kListed, CompareAddressKey), -1);
}

TEST(FindInIndex, TakesNoHeapMemory) {
  const TempIndexFile file(OneLeaf(480));
  const std::string missing = ::testing::TempDir() + "/no-such-nodex.ndx";
  // The paths and the file are made before counting starts, and the answers are kept in locals and
  // checked after it stops, because strings and the test macros may allocate memory themselves.
  testing::StartCountingAllocations();
  const std::int32_t found = FindInIndex(file.path(), &kListed, CompareAddressKey);
  const std::int32_t notThere = FindInIndex(missing.c_str(), &kListed, CompareAddressKey);
  const int allocations = testing::StopCountingAllocations();
  EXPECT_EQ(found, 480);
  EXPECT_EQ(notThere, -1);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace listgate::nodelist
