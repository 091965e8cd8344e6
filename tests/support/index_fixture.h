// Index files for tests: address keys, hand-made index blocks (damage
// included), index files on disk written through the index writer from lists
// of nodes and points, and file seams that hold an index in memory or record
// what the search reads.
#ifndef LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H
#define LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "moduleapi/records.h"
#include "nodelist/index_file.h"
#include "nodelist/memory_index_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_system.h"  // OpenFilesMark: equal before and after a search that closed every file

namespace listgate::testing {

// Writes an index listing the nodes (6-byte keys) and the points (8-byte keys),
// in any order, and answers its path. Values count up from 0.
std::string WriteIndex(const std::filesystem::path& file, const std::vector<NodeAddress>& nodes,
                       const std::vector<NodeAddress>& points = {});


using Bytes = std::vector<std::uint8_t>;

Bytes NodeKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node);
Bytes PointKey(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point);

struct RawEntry {
  Bytes key;
  std::int32_t value = 0;
  std::int32_t child = 0;  // branch nodes only
  // Set to place the key elsewhere or claim another length; the key bytes are
  // then not written (write them with Put if the case needs them).
  std::optional<std::uint16_t> keyOffset{};
  std::optional<std::uint16_t> keyLength{};
};

struct RawNode {
  std::int32_t firstChild = -1;  // -1: a leaf
  std::vector<RawEntry> entries;
  std::optional<std::int16_t> entryCount{};  // default: the number of entries
};

// An index file put together block by block, damage and all.
class IndexImage {
 public:
  // The control block: blockSize and rootBlock; every other field zero.
  IndexImage(std::uint16_t blockSize, std::int32_t rootBlock);
  // Writes a 512-byte node at a byte offset, keys packed against its end.
  IndexImage& Node(std::size_t byteOffset, const RawNode& node);
  // Writes a node at block number * 512.
  IndexImage& Block(std::int32_t block, const RawNode& node);
  IndexImage& Put(std::size_t byteOffset, std::span<const std::uint8_t> bytes);
  IndexImage& Resize(std::size_t size);
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A file in the temporary folder holding the given bytes; removed at the end.
class TempIndexFile {
 public:
  explicit TempIndexFile(std::span<const std::uint8_t> bytes);
  ~TempIndexFile();
  TempIndexFile(const TempIndexFile&) = delete;
  TempIndexFile& operator=(const TempIndexFile&) = delete;
  void Rewrite(std::span<const std::uint8_t> bytes) const;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

using nodelist::MemoryIndexFile;
using nodelist::RecordingIndexFile;

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H
