#include "nodelist/index_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include "nodelist/index_layout.h"

namespace listgate::nodelist {

PosixIndexFile::PosixIndexFile(const char* path) noexcept
    : descriptor_(path == nullptr ? -1 : ::open(path, O_RDONLY | O_CLOEXEC)) {}

PosixIndexFile::~PosixIndexFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool PosixIndexFile::ReadAt(std::int32_t byteOffset, unsigned char* buffer) noexcept {
  // A short count only happens at the end of a regular file, and a directory
  // fails with EISDIR: either way the block is not there.
  const ssize_t got = ::pread(descriptor_, buffer, layout::kBlockBytes, static_cast<off_t>(byteOffset));
  return got == static_cast<ssize_t>(layout::kBlockBytes);
}

unsigned char* ReadIndexBlock(IndexFile& file, std::int32_t byteOffset, unsigned char* buffer) {
  if (byteOffset < 0) return nullptr;
  return file.ReadAt(byteOffset, buffer) ? buffer : nullptr;
}

}  // namespace listgate::nodelist
