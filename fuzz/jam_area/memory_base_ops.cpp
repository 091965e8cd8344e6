/*
 * Answers file calls from strings in memory: each operation finds its string through FileOf and
 * fails with EBADF when there is none. Writes and truncations change the served string itself, so
 * its owner sees them. A remembered descriptor is not looked up again, so ForgetDescriptors must
 * run before its number can stand for another file.
 */
#include "memory_base_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace listgate::fuzzing {
namespace {

// Counted from the current size: an offset may lie 16 MiB past the end and the write add 16 MiB
// more, so one call grows a file by at most 32 MiB.
constexpr std::uint64_t kMaxGrowth = std::uint64_t{16} << 20;

}  // namespace

std::string* MemoryBaseOps::FileOf(int fd) {
  for (const auto& [known, bytes] : descriptors_) {
    if (known == fd) return bytes;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) return nullptr;
  for (const auto& [inode, bytes] : files_) {
    if (inode == status.st_ino) {
      descriptors_.emplace_back(fd, bytes);
      return bytes;
    }
  }
  return nullptr;
}

int MemoryBaseOps::ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  const std::string* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  // Reading at or past the end succeeds with nothing; returning here also keeps the subtraction
  // below from wrapping.
  if (offset >= file->size()) return 0;
  const auto at = static_cast<std::size_t>(offset);
  got = std::min(into.size(), file->size() - at);
  if (got > 0) std::memcpy(into.data(), file->data() + at, got);
  return 0;
}

int MemoryBaseOps::WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::string* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  // As a full disk answers: a base grows by what a run writes, never by
  // gigabytes (an offset read from damaged bytes must not make a huge file).
  if (offset > file->size() + kMaxGrowth || bytes.size() > kMaxGrowth) return ENOSPC;
  if (bytes.empty()) return 0;
  const auto at = static_cast<std::size_t>(offset);
  // A gap before the offset fills with zeros: 4 bytes at 20 in a 10-byte file make it 24 long.
  if (file->size() < at + bytes.size()) file->resize(at + bytes.size());
  std::memcpy(file->data() + at, bytes.data(), bytes.size());
  return 0;
}

int MemoryBaseOps::Truncate(int fd, std::uint64_t size) {
  std::string* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  if (size > file->size() + kMaxGrowth) return EFBIG;
  file->resize(static_cast<std::size_t>(size));
  return 0;
}

int MemoryBaseOps::Size(int fd, std::uint64_t& size) {
  const std::string* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  size = file->size();
  return 0;
}

int MemoryBaseOps::Sync(int fd) { return FileOf(fd) == nullptr ? EBADF : 0; }

}  // namespace listgate::fuzzing
