// Index files held in memory, for tests, the fuzzer and the benchmark: the
// search reads them through the same seam as a file on disk. They borrow the
// bytes; the bytes must outlive them.
#ifndef LISTGATE_NODELIST_MEMORY_INDEX_FILE_H
#define LISTGATE_NODELIST_MEMORY_INDEX_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "nodelist/index_file.h"
#include "nodelist/index_layout.h"

namespace listgate::nodelist {

class MemoryIndexFile final : public IndexFile {
 public:
  explicit MemoryIndexFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ReadAt(std::int32_t byteOffset, unsigned char* buffer) override {
    if (byteOffset < 0) return false;
    const auto start = static_cast<std::size_t>(byteOffset);
    if (start > bytes_.size() || bytes_.size() - start < layout::kBlockBytes) return false;
    std::memcpy(buffer, bytes_.data() + start, layout::kBlockBytes);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bytes in memory that note every byte offset the search asks for.
class RecordingIndexFile final : public IndexFile {
 public:
  explicit RecordingIndexFile(std::span<const std::uint8_t> bytes) : memory_(bytes) {}
  bool ReadAt(std::int32_t byteOffset, unsigned char* buffer) override {
    reads.push_back(byteOffset);
    return memory_.ReadAt(byteOffset, buffer);
  }
  std::vector<std::int32_t> reads;

 private:
  MemoryIndexFile memory_;
};

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_MEMORY_INDEX_FILE_H
