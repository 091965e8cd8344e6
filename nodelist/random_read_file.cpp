/*
 * Reads a file at given offsets through POSIX calls. Opening stores the descriptor in the handle,
 * reads pass their own offset to pread and so move no shared file position, and the destructor
 * closes it. One of the open calls must succeed before the first read.
 */
#include "nodelist/random_read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace listgate::nodelist {

RandomReadFile::~RandomReadFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

int RandomReadFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  handle_ = fd;
  return 0;
}

std::optional<std::string> RandomReadFile::OpenRegular(const std::string& path, std::int64_t& size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "missing";
    return std::string("cannot be examined: ") + std::strerror(errno);
  }
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  // If a FIFO takes the path's place after the stat, O_NONBLOCK makes the open return instead of
  // waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return "missing";
    return std::string("cannot be opened: ") + std::strerror(errno);
  }
  // Stored before the second examination, so the destructor closes it on the early returns below.
  handle_ = fd;
  // The file opened may not be the one examined: examine it again.
  if (::fstat(fd, &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  size = info.st_size;
  return std::nullopt;
}

int RandomReadFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size, std::size_t& got) const {
  got = 0;
  while (got < size) {
    const ssize_t read = ::pread(static_cast<int>(handle_), buffer + got, size - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return errno;
    // End of file is no error: the result is 0 and `got` stays short.
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

}  // namespace listgate::nodelist
