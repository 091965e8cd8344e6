// The index search's file on disk. Kept apart from index_file.h, so that
// what uses the seam with bytes in memory needs nothing of the platform.
#ifndef LISTGATE_NODELIST_DISK_INDEX_FILE_H
#define LISTGATE_NODELIST_DISK_INDEX_FILE_H

#include "nodelist/index_file.h"
#include "platform/platform.h"

namespace listgate::nodelist {

// An index file on disk, read through the platform seam: opened for reading
// only, not inherited, without any lock, so other processes may read, write
// and replace it meanwhile. Each ReadAt is one positioned read. The file is
// closed exactly once, when the object goes away.
class DiskIndexFile final : public IndexFile {
 public:
  explicit DiskIndexFile(const char* path) noexcept : file_(path) {}

  bool IsOpen() const noexcept { return file_.IsOpen(); }
  bool ReadAt(std::int32_t byteOffset, unsigned char* buffer) noexcept override;

 private:
  platform::ReadOnlyFile file_;
};

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_DISK_INDEX_FILE_H
