#include "msgarea/message_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace listgate::msgarea {
namespace {

constexpr const char* kNotRegular = "not a regular file";

// Why `path` could not be opened: a socket, for one, cannot be opened at all
// (ENXIO), and that is no fault of the disk.
std::string OpenFailure(int directoryFd, const std::string& path, int error) {
  struct stat status {};
  if (::fstatat(directoryFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISLNK(status.st_mode)) {
    return kNotRegular;
  }
  return std::string("cannot be opened: ") + std::strerror(error);
}

}  // namespace

bool ReadExactly(int fd, std::size_t size, std::vector<std::uint8_t>& bytes, std::string& reason) {
  bytes.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, bytes.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) {  // no errno to tell: say what happened
      reason = "ended after " + std::to_string(done) + " of the " + std::to_string(size) + " bytes its size says";
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadMessageFile(int directoryFd, const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     FileFacts& facts, std::string& reason) {
  // O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise. It
  // changes nothing for a regular file.
  const int fd = ::openat(directoryFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    reason = OpenFailure(directoryFd, path, errno);
    return false;
  }
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0;
  if (!ok) {
    reason = std::string("cannot be examined: ") + std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    reason = kNotRegular;
    ok = false;
  } else if (static_cast<std::uintmax_t>(status.st_size) > limit) {
    reason = "larger than " + std::to_string(limit) + " bytes";
    ok = false;
  }
  if (ok) {
    facts.modified = status.st_mtime;
    facts.mode = static_cast<unsigned>(status.st_mode & 07777);
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    facts.device = status.st_dev;
    facts.inode = status.st_ino;
    ok = ReadExactly(fd, static_cast<std::size_t>(status.st_size), bytes, reason);
  }
  ::close(fd);
  return ok;
}

}  // namespace listgate::msgarea
