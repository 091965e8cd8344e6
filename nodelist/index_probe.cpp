/*
 * Decides whether a search could get started in a file, reading the control block and then the
 * root node into one shared buffer. Each check leans on those before it: the size check keeps the
 * block count at 1 or more, the blockSize check rules out a division by zero, and a block number
 * is checked before it becomes a read offset. The first check that fails ends the probe with its
 * phrase.
 */
#include "nodelist/index_probe.h"

#include <cstdint>
#include <cstring>

#include "fidonet/little_endian.h"
#include "nodelist/index_layout.h"
#include "nodelist/random_read_file.h"

namespace listgate::nodelist {
namespace {

using namespace layout;
using fidonet::LoadLe16;
using fidonet::LoadLeS16;
using fidonet::LoadLeS32;

// The search computes a block's offset as a signed 32-bit number.
constexpr std::int64_t kFarthestOffset = INT32_MAX;

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The kBlockBytes bytes at `offset`, or why they cannot be had.
std::optional<std::string> ReadBlock(const RandomReadFile& file, std::int64_t offset, std::uint8_t* block) {
  std::size_t got = 0;
  if (const int error = file.ReadAt(static_cast<std::uint64_t>(offset), block, kBlockBytes, got); error != 0) {
    return std::string("cannot be read: ") + std::strerror(error);
  }
  if (got < kBlockBytes) return std::string("ends in the middle of a block (it changed while read)");
  return std::nullopt;
}

// What is wrong with `block` as the number of a node block, or empty.
// `blocks`: the blocks whose first 512 bytes lie in the file.
std::string BlockProblem(std::int32_t block, std::int64_t blocks, std::uint16_t blockSize) {
  if (block == 0) return "is the control block";
  if (block < 0) return "is negative";
  if (block >= blocks) return "lies past the end (" + Plural(blocks, "block", "blocks") + ")";
  // The product is taken in 64 bits, so it cannot wrap. With 512-byte blocks, block 4194303 starts
  // at 2147483136 and passes; block 4194304 would start at 2^31, one past the limit.
  if (std::int64_t{block} * blockSize > kFarthestOffset) return "lies beyond the 2 GiB a search reaches";
  return {};
}

}  // namespace

std::optional<std::string> ProbeIndexFile(const std::string& path) {
  RandomReadFile file;
  std::int64_t size = 0;
  if (std::optional<std::string> problem = file.OpenRegular(path, size)) return problem;
  if (size == 0) return "empty";
  if (size < static_cast<std::int64_t>(kBlockBytes)) {
    return "shorter than one 512-byte block (" + Plural(size, "byte", "bytes") + ")";
  }

  std::uint8_t block[kBlockBytes];
  if (std::optional<std::string> failure = ReadBlock(file, 0, block)) return failure;
  const std::uint16_t blockSize = LoadLe16(block + control::kBlockSize);
  if (blockSize < kBlockBytes) return "block size " + std::to_string(blockSize) + " is below 512";
  // A cut-off last block counts if its first 512 bytes are there: with blockSize 1024, 1536 bytes
  // give 1024 / 1024 + 1 = 2 blocks, 1535 bytes only 1.
  const std::int64_t blocks = (size - static_cast<std::int64_t>(kBlockBytes)) / blockSize + 1;
  const std::int32_t root = LoadLeS32(block + control::kRootBlock);
  const std::string rootName = "root block " + std::to_string(root);
  if (const std::string problem = BlockProblem(root, blocks, blockSize); !problem.empty()) {
    return rootName + " " + problem;
  }

  // This overwrites the control block, so blockSize and root had to be copied out first.
  if (std::optional<std::string> failure = ReadBlock(file, std::int64_t{root} * blockSize, block)) return failure;
  const std::int32_t firstChild = LoadLeS32(block + node::kFirstChild);
  const int count = LoadLeS16(block + node::kEntryCount);
  if (firstChild == node::kLeafMark) {
    if (count < 1 || count > kMaxLeafEntries) {
      return rootName + " is a leaf with entry count " + std::to_string(count) + " (1 to " +
             std::to_string(kMaxLeafEntries) + " fit)";
    }
    return std::nullopt;
  }
  // Stricter than the search, which takes a negative count in a branch node and descends to
  // firstChild.
  if (count < 1 || count > kMaxBranchEntries) {
    return rootName + " is a branch node with entry count " + std::to_string(count) + " (1 to " +
           std::to_string(kMaxBranchEntries) + " fit)";
  }
  const std::string childName = rootName + ": its first child " + std::to_string(firstChild);
  // BlockProblem would let this through, since the root's number has already passed it.
  if (firstChild == root) return childName + " is the root itself";
  if (const std::string problem = BlockProblem(firstChild, blocks, blockSize); !problem.empty()) {
    return childName + " " + problem;
  }
  return std::nullopt;
}

}  // namespace listgate::nodelist
