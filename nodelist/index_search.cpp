#include "nodelist/index_search.h"

#include <cstdint>
#include <cstring>

#include "moduleapi/records.h"
#include "nodelist/disk_index_file.h"
#include "nodelist/index_file.h"
#include "nodelist/index_layout.h"

namespace listgate::nodelist {

namespace {

using namespace layout;

// Where a block starts: blockSize (unsigned) times the block number (signed),
// which must come out as a non-negative 32-bit offset.
bool BlockOffset(std::uint16_t blockSize, std::int32_t block, std::int32_t& offset) {
  const std::int64_t product = std::int64_t{blockSize} * block;
  if (product < 0 || product > INT32_MAX) return false;
  offset = static_cast<std::int32_t>(product);
  return true;
}

struct Scan {
  enum class Outcome { kEqual, kAbove, kAllBelow, kDamaged };
  Outcome outcome;
  int below;           // entries that compared below the target
  std::int32_t value;  // the equal entry's value
};

// Compares the node's entries in order with the target, for as long as the
// entry's index is below count, and stops at the first one that is not below.
// The caller has checked count against the room in the block.
Scan ScanEntries(const unsigned char* block, int count, std::size_t entryBytes, const void* target,
                 KeyComparator comparator, unsigned char* keyCopy) {
  for (int i = 0; i < count; ++i) {
    const unsigned char* entry = block + node::kEntries + static_cast<std::size_t>(i) * entryBytes;
    const std::size_t keyOffset = LoadU16(entry + entry::kKeyOffset);
    const std::size_t keyLength = LoadU16(entry + entry::kKeyLength);
    if (keyLength > kMaxKeyLength || keyOffset + keyLength > kBlockBytes) {
      return {Scan::Outcome::kDamaged, i, -1};
    }
    if (keyLength <= kPointKeyBytes && keyOffset + kPointKeyBytes <= kBlockBytes) {
      // Address keys: one fixed 8-byte move; what lies behind the NUL is not
      // part of the key.
      std::memcpy(keyCopy, block + keyOffset, kPointKeyBytes);
    } else {
      std::memcpy(keyCopy, block + keyOffset, keyLength);
    }
    keyCopy[keyLength] = 0;
    const int order = comparator(keyCopy, target, static_cast<int>(keyLength));
    if (order == 0) return {Scan::Outcome::kEqual, i, LoadS32(entry + entry::kValue)};
    if (order > 0) return {Scan::Outcome::kAbove, i, -1};
  }
  return {Scan::Outcome::kAllBelow, count < 0 ? 0 : count, -1};
}

}  // namespace

std::int32_t SearchIndex(IndexFile& file, const void* target, KeyComparator comparator) {
  // Working storage of one search: the block in hand (first the control block,
  // then each node replacing the one above it) and the key copy.
  unsigned char block[kBlockBytes];
  unsigned char keyCopy[kKeyBufferBytes];

  if (ReadIndexBlock(file, 0, block) == nullptr) return -1;
  const std::uint16_t blockSize = LoadU16(block + control::kBlockSize);
  std::int32_t next = LoadS32(block + control::kRootBlock);

  for (int level = 0; level < kMaxIndexLevels; ++level) {
    std::int32_t offset = 0;
    if (!BlockOffset(blockSize, next, offset) || ReadIndexBlock(file, offset, block) == nullptr) return -1;
    const std::int32_t firstChild = LoadS32(block + node::kFirstChild);
    const int count = LoadS16(block + node::kEntryCount);

    if (firstChild == node::kLeafMark) {
      if (count <= 0 || count > kMaxLeafEntries) return -1;
      const Scan scan = ScanEntries(block, count, entry::kLeafBytes, target, comparator, keyCopy);
      return scan.outcome == Scan::Outcome::kEqual ? scan.value : -1;
    }

    if (count == 0 || count > kMaxBranchEntries) return -1;
    const Scan scan = ScanEntries(block, count, entry::kBranchBytes, target, comparator, keyCopy);
    if (scan.outcome == Scan::Outcome::kEqual) return scan.value;  // a branch entry answers at once
    if (scan.outcome == Scan::Outcome::kDamaged) return -1;
    next = scan.below == 0
               ? firstChild
               : LoadS32(block + node::kEntries + static_cast<std::size_t>(scan.below - 1) * entry::kBranchBytes +
                         entry::kChild);
  }
  return -1;  // deeper than any real index: a loop in a damaged file
}

std::int32_t FindInIndex(const char* path, const void* target, KeyComparator comparator) {
  if (comparator == nullptr) return -1;
  DiskIndexFile file(path);
  if (!file.IsOpen()) return -1;
  return SearchIndex(file, target, comparator);
}

int CompareAddressKey(unsigned char* keyCopy, const void* target, int keyLength) {
  NodeAddress wanted;
  std::memcpy(&wanted, target, sizeof wanted);
  // A key shorter than 6 bytes lacks some bytes of its node: they count as 0.
  unsigned char padded[kNodeKeyBytes] = {};
  const unsigned char* key = keyCopy;
  if (keyLength < static_cast<int>(kNodeKeyBytes)) {
    for (int i = 0; i < keyLength; ++i) padded[i] = keyCopy[i];
    key = padded;
  }
  if (const int zone = LoadU16(key) - wanted.zone; zone != 0) return zone;
  if (const int net = LoadU16(key + 2) - wanted.net; net != 0) return net;
  if (const int node = LoadU16(key + 4) - wanted.node; node != 0) return node;
  // A 6-byte key has no point of its own: it stands for the node, point 0.
  // Of a 7-byte key's point only the low byte is there.
  int point = 0;
  if (keyLength >= static_cast<int>(kPointKeyBytes)) {
    point = LoadU16(key + 6);
  } else if (keyLength == static_cast<int>(kNodeKeyBytes) + 1) {
    point = key[6];
  }
  return point - wanted.point;
}

}  // namespace listgate::nodelist
