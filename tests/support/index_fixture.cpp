/*
 * Builds nodelist index files for tests in two ways. WriteIndex sorts address lists and has the
 * index writer lay out the file, while IndexImage assembles the bytes by hand, so a test can store
 * offsets, lengths and counts that contradict the content. An image starts as a control block and
 * grows as nodes and raw bytes are added. Later calls overwrite earlier ones where they overlap,
 * so a Put that alters a node comes after it. TempIndexFile puts such bytes on disk.
 */
#include "tests/support/index_fixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "fidonet/little_endian.h"
#include "nodelist/index_layout.h"
#include "nodelist/index_writer.h"

namespace listgate::testing {

using namespace nodelist::layout;

std::string WriteIndex(const std::filesystem::path& file, const std::vector<NodeAddress>& nodes,
                       const std::vector<NodeAddress>& points) {
  std::vector<nodelist::IndexRecord> records;
  for (const NodeAddress& node : nodes) records.push_back({NodeAddress{node.zone, node.net, node.node, 0}, false, 0});
  for (const NodeAddress& point : points) records.push_back({point, true, 0});
  const auto key = [](const nodelist::IndexRecord& r) {
    return std::make_tuple(r.address.zone, r.address.net, r.address.node, r.pointKey ? r.address.point : 0);
  };
  // Compares numbers, not stored bytes: in little-endian keys net 256 (00 01) would come before
  // net 240 (F0 00). A node sorts ahead of its points because its own point counts as 0.
  std::sort(records.begin(), records.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  // Numbered after the sort, so values follow key order: nodes given as 2:240/9, 2:240/5 get 1 and
  // 0.
  for (std::size_t i = 0; i < records.size(); ++i) records[i].value = static_cast<std::int32_t>(i);
  const std::vector<std::uint8_t> bytes = nodelist::BuildIndexFile(records);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}


Bytes NodeKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node) {
  Bytes key(kNodeKeyBytes);
  fidonet::StoreLe16(key.data(), zone);
  fidonet::StoreLe16(key.data() + 2, net);
  fidonet::StoreLe16(key.data() + 4, node);
  return key;
}

// Extends the node key, whose six bytes survive the resize: 2:250/3.7 becomes 02 00 FA 00 03 00 07
// 00.
Bytes PointKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  Bytes key = NodeKey(zone, net, node);
  key.resize(kPointKeyBytes);
  fidonet::StoreLe16(key.data() + 6, point);
  return key;
}

IndexImage::IndexImage(std::uint16_t blockSize, std::int32_t rootBlock) : bytes_(kBlockBytes, 0) {
  fidonet::StoreLe16(bytes_.data() + control::kBlockSize, blockSize);
  fidonet::StoreLe32(bytes_.data() + control::kRootBlock, static_cast<std::uint32_t>(rootBlock));
}

IndexImage& IndexImage::Node(std::size_t byteOffset, const RawNode& node) {
  if (bytes_.size() < byteOffset + kBlockBytes) bytes_.resize(byteOffset + kBlockBytes, 0);
  // Taken after the resize, which may move the buffer.
  unsigned char* block = bytes_.data() + byteOffset;
  std::fill_n(block, kBlockBytes, 0);
  const bool leaf = node.firstChild == node::kLeafMark;
  const std::size_t entryBytes = leaf ? entry::kLeafBytes : entry::kBranchBytes;

  std::size_t packed = 0;
  for (const RawEntry& e : node.entries) {
    // Only keyOffset keeps a key out of the block; with keyLength alone set, the bytes are still
    // packed and just the stored length differs.
    if (!e.keyOffset) packed += e.key.size();
  }
  // Two 6-byte keys give 512 - 12 = 500, so they land at 500 and 506, in entry order.
  std::size_t keyAt = kBlockBytes - packed;
  fidonet::StoreLe32(block + node::kFirstChild, static_cast<std::uint32_t>(node.firstChild));
  fidonet::StoreLe16(block + node::kEntryCount,
           static_cast<std::uint16_t>(node.entryCount.value_or(static_cast<std::int16_t>(node.entries.size()))));
  for (std::size_t i = 0; i < node.entries.size(); ++i) {
    const RawEntry& e = node.entries[i];
    unsigned char* at = block + node::kEntries + i * entryBytes;
    if (at + entryBytes > block + kBlockBytes) throw std::logic_error("entries past the block");
    std::uint16_t offset = e.keyOffset.value_or(0);
    if (!e.keyOffset) {
      offset = static_cast<std::uint16_t>(keyAt);
      std::copy(e.key.begin(), e.key.end(), block + keyAt);
      keyAt += e.key.size();
    }
    fidonet::StoreLe16(at + entry::kKeyOffset, offset);
    fidonet::StoreLe16(at + entry::kKeyLength, e.keyLength.value_or(static_cast<std::uint16_t>(e.key.size())));
    fidonet::StoreLe32(at + entry::kValue, static_cast<std::uint32_t>(e.value));
    if (!leaf) fidonet::StoreLe32(at + entry::kChild, static_cast<std::uint32_t>(e.child));
  }
  return *this;
}

IndexImage& IndexImage::Block(std::int32_t block, const RawNode& node) {
  return Node(static_cast<std::size_t>(block) * kBlockBytes, node);
}

IndexImage& IndexImage::Put(std::size_t byteOffset, std::span<const std::uint8_t> bytes) {
  if (bytes_.size() < byteOffset + bytes.size()) bytes_.resize(byteOffset + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(byteOffset));
  return *this;
}

// Cuts or zero-extends at any byte, not just between blocks: 700 leaves 188 bytes of block 1.
IndexImage& IndexImage::Resize(std::size_t size) {
  bytes_.resize(size, 0);
  return *this;
}

TempIndexFile::TempIndexFile(std::span<const std::uint8_t> bytes) : path_(MakeTempFile()) { Rewrite(bytes); }

TempIndexFile::~TempIndexFile() { std::remove(path_.c_str()); }

void TempIndexFile::Rewrite(std::span<const std::uint8_t> bytes) const {
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write the temporary index file");
  // An empty span may have a null data pointer, so fwrite is skipped; opening with "wb" has
  // already emptied the file.
  const std::size_t done = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Closed before the check, so a short write leaks no handle; buffered bytes may fail only at the
  // close, hence its result counts too.
  const bool closed = std::fclose(file) == 0;
  if (done != bytes.size() || !closed) throw std::runtime_error("short write of the temporary index file");
}

}  // namespace listgate::testing
