/*
 * Reads input files through POSIX calls, either whole or only their beginning. The whole read
 * throws CompileError when it cannot deliver every byte, while the read of the start returns
 * whatever it got, possibly nothing.
 */
#include "compiler/list_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace listgate::compiler {

FileBytes ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CompileError(path + ": cannot read: " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw CompileError(path + ": cannot read: " + std::strerror(code));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  FileBytes content(size);
  std::size_t done = 0;
  // read may deliver less than asked, so it repeats until the size from fstat is reached; an empty
  // file skips the loop.
  while (done < size) {
    const ssize_t got = ::read(fd, content.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Taken before close, which may change errno. A return of 0 means the file ended early and
      // sets no errno, hence EIO.
      const int code = got < 0 ? errno : EIO;
      ::close(fd);
      throw CompileError(path + ": cannot read: " + std::strerror(code));
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return content;
}

std::string ReadFileStart(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string buffer(limit, '\0');
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // Cuts off the unused zero bytes of a file shorter than the limit.
  buffer.resize(done);
  return buffer;
}

}  // namespace listgate::compiler
