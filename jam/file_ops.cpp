/*
 * Carries out a base's file operations as system calls on the caller's descriptors, handing errno
 * back as the result. Transfers loop until the whole span is done, the file ends or a call fails.
 * Offsets are passed explicitly, so the descriptor's own position is neither used nor moved.
 */
#include "jam/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace listgate::jam {

int PosixFileOps::ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  while (got < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure stay counted in got.
      return errno;
    }
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFileOps::WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Resumes after what was taken: if 6 of 10 bytes went, the next call writes 4 at offset + 6.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;  // no progress and no error: asking again would loop for ever
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixFileOps::Truncate(int fd, std::uint64_t size) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int PosixFileOps::Size(int fd, std::uint64_t& size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int PosixFileOps::Sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

FileOps& SystemFileOps() {
  static PosixFileOps ops;
  return ops;
}

}  // namespace listgate::jam
