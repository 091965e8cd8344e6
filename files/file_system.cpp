#include "files/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdio.h>  // renameat2
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace listgate::files {
namespace {

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

int Result(int status) { return status == 0 ? 0 : errno; }

class PosixNewFile final : public NewFile {
 public:
  explicit PosixNewFile(int fd) : fd_(fd) {}
  ~PosixNewFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  int SetAccess(const FileAccess& access) override {
    // A new file mostly has what it should already (the process's owner, the
    // folder's group, a mode the umask left whole): one fstat then, rather
    // than an fchown and an fchmod that change nothing and still dirty the
    // inode.
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && (!access.owner || status.st_uid == *access.owner) &&
        (!access.group || status.st_gid == *access.group) &&
        (status.st_mode & 07777) == static_cast<mode_t>(access.mode)) {
      return 0;
    }
    if (access.owner || access.group) {
      const uid_t owner = access.owner.value_or(static_cast<uid_t>(-1));
      const gid_t group = access.group.value_or(static_cast<gid_t>(-1));
      if (::fchown(fd_, owner, group) != 0) {
        if (errno != EPERM) return errno;
        // Not root: the owner stays ours, the group is given where we may.
        if (access.group && ::fchown(fd_, static_cast<uid_t>(-1), group) != 0 && errno != EPERM) return errno;
      }
    }
    // After fchown, which may clear set-id bits; whole, not less the umask.
    return Result(::fchmod(fd_, static_cast<mode_t>(access.mode)));
  }

  int Write(std::span<const std::uint8_t> bytes) override {
    if (const int error = WriteAll(fd_, bytes); error != 0) return error;
    written_ += bytes.size();
    if (written_ - started_ >= kWriteBehind) {
#ifdef SYNC_FILE_RANGE_WRITE
      ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                        SYNC_FILE_RANGE_WRITE);
#endif
      started_ = written_;
    }
    return 0;
  }
  int Sync() override { return Result(::fdatasync(fd_)); }
  int Close() override {
    const int status = ::close(fd_);
    fd_ = -1;
    return Result(status);
  }

 private:
  static constexpr std::size_t kWriteBehind = std::size_t{1} << 20;
  int fd_;
  std::size_t written_ = 0;
  std::size_t started_ = 0;  // bytes handed to the disk already
};

}  // namespace

int PosixFileSystem::CreateNew(const std::string& path, unsigned mode, std::unique_ptr<NewFile>& file) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  file = std::make_unique<PosixNewFile>(fd);
  return 0;
}

int PosixFileSystem::Append(const std::string& path, std::span<const std::uint8_t> bytes) {
  // O_NONBLOCK: a FIFO under the name fails (ENXIO) instead of waiting for a
  // reader; a regular file is written as ever.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int PosixFileSystem::Link(const std::string& from, const std::string& to) {
  return Result(::link(from.c_str(), to.c_str()));
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // A file system that cannot rename without replacing: link and unlink.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());  // a leftover temporary name is swept by the next run
  return 0;
}

int PosixFileSystem::WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno;
  int error = 0;
  const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (written < 0) {
    error = errno;
  } else if (static_cast<std::size_t>(written) != bytes.size()) {
    error = EIO;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int PosixFileSystem::Truncate(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno;
  int error = ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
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

int PosixFileSystem::SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  const int error = ::fdatasync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int PosixFileSystem::SyncFileSystem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  const int error = ::syncfs(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int FileSystem::CheckWritableFolder(const std::string& path) {
  // As the process's own user and group, not the real ones of a set-id run.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, std::string_view name) { return folder + "/" + std::string(name); }

std::string ErrorText(int error) { return std::strerror(error); }

int SetModifiedTime(const std::string& path, long long seconds) {
  timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = static_cast<time_t>(seconds);
  return Result(::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

int ReadRegularFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat status {};
  int error = ::fstat(fd, &status) != 0 ? errno : (S_ISREG(status.st_mode) ? 0 : EISDIR);
  char buffer[65536];
  while (error == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return error;
}

}  // namespace listgate::files
