// The seam through which the index search reads its blocks. The module reads a
// file on disk (disk_index_file.h); tests, the fuzzer and the benchmark hand the
// same search bytes held in memory, or count and vary what it reads.
#ifndef LISTGATE_NODELIST_INDEX_FILE_H
#define LISTGATE_NODELIST_INDEX_FILE_H

#include <cstdint>

namespace listgate::nodelist {

class IndexFile {
 public:
  virtual ~IndexFile() = default;
  // Copies the layout::kBlockBytes bytes that start at byteOffset (never
  // negative) into buffer. True only when all of them were there; on false the
  // buffer's contents are unspecified.
  virtual bool ReadAt(std::int32_t byteOffset, unsigned char* buffer) = 0;
};

// Reads the block at byteOffset into buffer (layout::kBlockBytes bytes).
// Answers buffer when the whole block arrived, and null when the offset is
// negative, the file ends sooner or the read fails. The file stays open.
unsigned char* ReadIndexBlock(IndexFile& file, std::int32_t byteOffset, unsigned char* buffer);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_INDEX_FILE_H
