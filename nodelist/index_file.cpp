/*
 * Reads whole index blocks at signed offsets and turns a refused or failed read into null.
 */
#include "nodelist/index_file.h"

#include "nodelist/disk_index_file.h"

#include "nodelist/index_layout.h"

namespace listgate::nodelist {

bool DiskIndexFile::ReadAt(std::int32_t byteOffset, unsigned char* buffer) noexcept {
  // The sign is tested before the cast, which would turn -1 into 2^64 - 1.
  return byteOffset >= 0 && file_.ReadAt(static_cast<std::uint64_t>(byteOffset), buffer, layout::kBlockBytes);
}

unsigned char* ReadIndexBlock(IndexFile& file, std::int32_t byteOffset, unsigned char* buffer) {
  if (byteOffset < 0) return nullptr;
  return file.ReadAt(byteOffset, buffer) ? buffer : nullptr;
}

}  // namespace listgate::nodelist
