// The platform seam on POSIX systems (Linux).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/platform.h"

namespace listgate::platform {

ReadOnlyFile::ReadOnlyFile(const char* path) noexcept {
  const int descriptor = path == nullptr ? -1 : ::open(path, O_RDONLY | O_CLOEXEC);
  handle_ = descriptor;
  open_ = descriptor >= 0;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (open_) ::close(static_cast<int>(handle_));
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, unsigned char* buffer, std::size_t size) noexcept {
  // A short count only happens at the end of a regular file, and a directory
  // fails with EISDIR: either way the bytes are not there.
  if (!open_ || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  const ssize_t got = ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
  return got >= 0 && static_cast<std::size_t>(got) == size;
}

bool PathExists(const char* path) noexcept {
  struct stat status {};
  return path != nullptr && ::stat(path, &status) == 0;
}

bool ModifiedTime(const char* path, std::time_t& modified) noexcept {
  struct stat status {};
  if (path == nullptr || ::stat(path, &status) != 0) return false;
  modified = status.st_mtime;
  return true;
}

bool LocalTime(std::time_t when, std::tm& local) noexcept { return localtime_r(&when, &local) != nullptr; }

}  // namespace listgate::platform
