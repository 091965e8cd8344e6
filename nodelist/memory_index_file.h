// An index file held in memory, for tests, the fuzzer and the benchmark: the
// search reads it through the same seam as a file on disk. It borrows the
// bytes; they must outlive it.
#ifndef LISTGATE_NODELIST_MEMORY_INDEX_FILE_H
#define LISTGATE_NODELIST_MEMORY_INDEX_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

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

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_MEMORY_INDEX_FILE_H
