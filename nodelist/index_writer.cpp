#include "nodelist/index_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <tuple>

#include "fidonet/little_endian.h"
#include "nodelist/index_layout.h"

namespace listgate::nodelist {

namespace {

using namespace layout;

struct Key {
  std::array<unsigned char, kPointKeyBytes> bytes{};
  std::size_t length = 0;
};

struct Entry {
  Key key;
  std::int32_t value = 0;
  std::int32_t child = 0;  // branch entries only: a block number
};

struct Node {
  std::int32_t firstChild = node::kLeafMark;
  std::vector<Entry> entries;
};

// One level of the tree: its nodes in key order, and for every node but the
// first the separator that goes up with it (the key that opened it).
struct Level {
  std::vector<Node> nodes;
  std::vector<Entry> separators;  // separators[i] opened nodes[i + 1]
};

Key MakeKey(const IndexRecord& record) {
  Key key;
  fidonet::StoreLe16(key.bytes.data() + 0, record.address.zone);
  fidonet::StoreLe16(key.bytes.data() + 2, record.address.net);
  fidonet::StoreLe16(key.bytes.data() + 4, record.address.node);
  if (record.pointKey) {
    fidonet::StoreLe16(key.bytes.data() + 6, record.address.point);
    key.length = kPointKeyBytes;
  } else {
    key.length = kNodeKeyBytes;
  }
  return key;
}

// The order of the search's comparator: zone, net, node, point; a node key
// counts as point 0.
auto SortKey(const IndexRecord& record) {
  const std::uint16_t point = record.pointKey ? record.address.point : std::uint16_t{0};
  return std::make_tuple(record.address.zone, record.address.net, record.address.node, point);
}

void CheckRecords(std::span<const IndexRecord> records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].pointKey && records[i].address.point != 0) {
      throw std::invalid_argument("index record " + std::to_string(i) + ": a node key with a point");
    }
    if (i > 0 && !(SortKey(records[i - 1]) < SortKey(records[i]))) {
      throw std::invalid_argument("index record " + std::to_string(i) +
                                  ": not above the record before it (unsorted or a repeated key)");
    }
  }
}

// A node is filled until the next entry plus its key would pass the block's end.
bool Fits(std::size_t& used, std::size_t entryBytes, const Key& key) {
  if (used + entryBytes + key.length > kBlockBytes) return false;
  used += entryBytes + key.length;
  return true;
}

Level BuildLeaves(std::span<const IndexRecord> records) {
  Level level;
  level.nodes.emplace_back();
  std::size_t used = node::kEntries;
  for (const IndexRecord& record : records) {
    const Entry entry{MakeKey(record), record.value, 0};
    if (!Fits(used, entry::kLeafBytes, entry.key)) {
      // The key that does not fit opens the next leaf and goes up as well.
      level.separators.push_back(entry);
      level.nodes.emplace_back();
      used = node::kEntries;
      Fits(used, entry::kLeafBytes, entry.key);
    }
    level.nodes.back().entries.push_back(entry);
  }
  return level;
}

// The branch level above `below`, whose nodes are the blocks firstBelow,
// firstBelow + 1, ... in order.
Level BuildBranches(const Level& below, std::int32_t firstBelow) {
  Level level;
  level.nodes.push_back(Node{firstBelow, {}});
  std::size_t used = node::kEntries;
  for (std::size_t i = 0; i < below.separators.size(); ++i) {
    Entry entry = below.separators[i];
    entry.child = firstBelow + static_cast<std::int32_t>(i + 1);
    if (!Fits(used, entry::kBranchBytes, entry.key)) {
      // The separator that overflows goes up one more level, and the block it
      // led to becomes the new node's firstChild.
      level.separators.push_back(entry);
      level.nodes.push_back(Node{entry.child, {}});
      used = node::kEntries;
      continue;
    }
    level.nodes.back().entries.push_back(entry);
  }
  if (level.nodes.back().entries.empty()) {
    // Readers answer "not found" in an empty branch node: repeat the separator
    // that opened it, leading to the same block as firstChild.
    Entry repeated = level.separators.back();
    repeated.child = level.nodes.back().firstChild;
    level.nodes.back().entries.push_back(repeated);
  }
  return level;
}

void WriteNode(const Node& source, std::int32_t previous, std::int32_t next, unsigned char* block) {
  const bool leaf = source.firstChild == node::kLeafMark;
  const std::size_t entryBytes = leaf ? entry::kLeafBytes : entry::kBranchBytes;
  std::size_t keyBytes = 0;
  for (const Entry& e : source.entries) keyBytes += e.key.length;

  fidonet::StoreLe32(block + node::kFirstChild, static_cast<std::uint32_t>(source.firstChild));
  fidonet::StoreLe32(block + node::kPrevious, static_cast<std::uint32_t>(previous));
  fidonet::StoreLe32(block + node::kNext, static_cast<std::uint32_t>(next));
  fidonet::StoreLe16(block + node::kEntryCount, static_cast<std::uint16_t>(source.entries.size()));
  fidonet::StoreLe16(block + node::kFirstKeyOffset,
                     source.entries.empty() ? std::uint16_t{0} : static_cast<std::uint16_t>(kBlockBytes - keyBytes));

  std::size_t keyOffset = kBlockBytes - keyBytes;
  unsigned char* entry = block + node::kEntries;
  for (const Entry& e : source.entries) {
    fidonet::StoreLe16(entry + entry::kKeyOffset, static_cast<std::uint16_t>(keyOffset));
    fidonet::StoreLe16(entry + entry::kKeyLength, static_cast<std::uint16_t>(e.key.length));
    fidonet::StoreLe32(entry + entry::kValue, static_cast<std::uint32_t>(e.value));
    if (!leaf) fidonet::StoreLe32(entry + entry::kChild, static_cast<std::uint32_t>(e.child));
    std::copy_n(e.key.bytes.data(), e.key.length, block + keyOffset);
    keyOffset += e.key.length;
    entry += entryBytes;
  }
}

void WriteControlBlock(std::int32_t root, std::int32_t highLeaf, std::size_t levels, unsigned char* block) {
  fidonet::StoreLe16(block + control::kBlockSize, static_cast<std::uint16_t>(kBlockBytes));
  fidonet::StoreLe32(block + control::kRootBlock, static_cast<std::uint32_t>(root));
  fidonet::StoreLe32(block + control::kHighBlock, static_cast<std::uint32_t>(root));
  fidonet::StoreLe32(block + control::kLowLeaf, 1);
  fidonet::StoreLe32(block + control::kHighLeaf, static_cast<std::uint32_t>(highLeaf));
  fidonet::StoreLe32(block + control::kFreeList, 0);
  fidonet::StoreLe16(block + control::kLevels, static_cast<std::uint16_t>(levels));
  std::uint16_t parity = 0;
  for (std::size_t at = 0; at < control::kParity; at += 2) parity ^= fidonet::LoadLe16(block + at);
  fidonet::StoreLe16(block + control::kParity, parity);
}

}  // namespace

std::vector<std::uint8_t> BuildIndexFile(std::span<const IndexRecord> records) {
  CheckRecords(records);

  // Bottom-up: the leaves, then branch levels until one holds a single node.
  std::vector<Level> levels;
  levels.push_back(BuildLeaves(records));
  std::vector<std::int32_t> firstBlock{1};
  while (levels.back().nodes.size() > 1) {
    const std::int32_t next = firstBlock.back() + static_cast<std::int32_t>(levels.back().nodes.size());
    levels.push_back(BuildBranches(levels.back(), firstBlock.back()));
    firstBlock.push_back(next);
  }

  const std::size_t blocks = static_cast<std::size_t>(firstBlock.back()) + 1;
  if (blocks > static_cast<std::size_t>(INT32_MAX) / kBlockBytes) {
    throw std::invalid_argument("index records: too many for 32-bit block offsets");
  }
  std::vector<std::uint8_t> file(blocks * kBlockBytes, 0);

  for (std::size_t l = 0; l < levels.size(); ++l) {
    const std::vector<Node>& nodes = levels[l].nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const std::int32_t block = firstBlock[l] + static_cast<std::int32_t>(i);
      const std::int32_t previous = i == 0 ? 0 : block - 1;
      const std::int32_t next = i + 1 == nodes.size() ? 0 : block + 1;
      WriteNode(nodes[i], previous, next, file.data() + static_cast<std::size_t>(block) * kBlockBytes);
    }
  }
  const std::int32_t highLeaf = firstBlock[0] + static_cast<std::int32_t>(levels[0].nodes.size()) - 1;
  WriteControlBlock(firstBlock.back(), highLeaf, levels.size(), file.data());
  return file;
}

}  // namespace listgate::nodelist
