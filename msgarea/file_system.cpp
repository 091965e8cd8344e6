/*
 * Carries out the file operations with POSIX calls and turns each failure into its errno value,
 * read before a later call can overwrite it. Writing a new file syncs its contents but not its
 * name in the folder, which takes a SyncDirectory call on the folder afterwards.
 */
#include "msgarea/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace listgate::msgarea {
namespace {

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from what was taken; an
    // interrupted call is repeated.
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

int Result(int status) { return status == 0 ? 0 : errno; }

}  // namespace

int PosixFileSystem::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  // Returns before the unlink below: with O_EXCL, a file that already stood at this path is left
  // alone.
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Closed even after a failure, but the first error is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

int PosixFileSystem::Append(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int PosixFileSystem::Link(const std::string& from, const std::string& to) {
  return Result(::link(from.c_str(), to.c_str()));
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Result(std::rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::Unlink(const std::string& path) { return Result(::unlink(path.c_str())); }

int PosixFileSystem::SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace listgate::msgarea
