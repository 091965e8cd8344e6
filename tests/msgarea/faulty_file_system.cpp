#include "faulty_file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace listgate::testing {

bool FaultyFileSystem::Fails() {
  if (++calls_ != failAt_) return false;
  if (die_) ::_exit(9);
  return true;
}

// A failing WriteNewFile is a full disk: the real layer removes what it began,
// so nothing of the file remains.
int FaultyFileSystem::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) {
  if (die_ && calls_ + 1 == failAt_) {
    // Killed in the middle of the write: half a file stays behind.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size() / 2);
      ::close(fd);
    }
  }
  return Fails() ? ENOSPC : real_.WriteNewFile(path, bytes, mode);
}

int FaultyFileSystem::Append(const std::string& path, std::span<const std::uint8_t> bytes) {
  return Fails() ? ENOSPC : real_.Append(path, bytes);
}

int FaultyFileSystem::Link(const std::string& from, const std::string& to) {
  return Fails() ? EIO : real_.Link(from, to);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  return Fails() ? EIO : real_.Rename(from, to);
}

int FaultyFileSystem::Unlink(const std::string& path) { return Fails() ? EIO : real_.Unlink(path); }

int FaultyFileSystem::SyncDirectory(const std::string& path) { return Fails() ? EIO : real_.SyncDirectory(path); }

}  // namespace listgate::testing
