// The few file operations by which the tools change files that matter (the
// netmail area, the record of screened messages, the nodelist index), behind
// one small interface, so that tests can fail any one of them or stop the
// process in the middle of it.
//
// Every operation answers 0 on success or the errno value of its failure.
#ifndef LISTGATE_FILES_FILE_SYSTEM_H
#define LISTGATE_FILES_FILE_SYSTEM_H

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace listgate::files {

#ifdef _WIN32
// Windows files have no owner or group of this kind: SetAccess takes none.
using uid_t = unsigned;
using gid_t = unsigned;
#endif

// Who a new file belongs to and what it lets others do. A file that stands
// in for another one (a rewritten message) takes the old one's; one that
// joins a folder (a notice) may take the folder's owner and group, so that a
// run as root leaves the area to the user who owns it.
struct FileAccess {
  // Implicit: a mode alone is an access (the process's owner, the folder's group).
  FileAccess(unsigned permissions = 0644) : mode(permissions) {}
  unsigned mode;                // set whole, whatever the umask of the process
  std::optional<uid_t> owner;   // none: the process's
  std::optional<gid_t> group;   // none: as the folder gives it
};

// A file being written, made by FileSystem::CreateNew. Going away closes it
// if Close was not called; it never removes the file.
class NewFile {
 public:
  virtual ~NewFile() = default;
  // Gives the open file `access`, before it takes a name anyone looks at. An
  // owner the process may not give (it is not root) stays the process's, and
  // the group is given where the process may. 0 or an errno value.
  virtual int SetAccess(const FileAccess& access) = 0;
  virtual int Write(std::span<const std::uint8_t> bytes) = 0;
  // The data written so far is on the disk.
  virtual int Sync() = 0;
  virtual int Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates `path`, which must not exist yet (EEXIST), for writing.
  virtual int CreateNew(const std::string& path, unsigned mode, std::unique_ptr<NewFile>& file) = 0;
  // Appends `bytes` to `path`, creating it; no sync.
  virtual int Append(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
  // Gives the file `from` a second name `to`, which must not exist (EEXIST).
  virtual int Link(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to` only where no file has that name (EEXIST
  // otherwise): one step where Link and Unlink take two.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Overwrites bytes of an existing file in place, at `offset`; no sync.
  // Only for a change that fits in one sector (a message's attribute word),
  // which the disk writes whole or not at all.
  virtual int WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Cuts the file at `path` to `size` bytes; no sync.
  virtual int Truncate(const std::string& path, std::uint64_t size) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The names made or removed in the folder so far are on the disk.
  virtual int SyncDirectory(const std::string& path) = 0;
  // The data of the file at `path` is on the disk.
  virtual int SyncFile(const std::string& path) = 0;
  // Everything written so far on the file system that holds `path` is on
  // the disk: one call for a whole batch of new files, instead of one each.
  virtual int SyncFileSystem(const std::string& path) = 0;
  // 0 when this process may create, rename and remove files in the folder;
  // else an errno value (EROFS: mounted read-only; EACCES: no permission).
  // The system's answer unless a test says otherwise.
  virtual int CheckWritableFolder(const std::string& path);

  // CreateNew, Write, Sync and Close in one; on failure the partial file is
  // removed again.
  int WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode);
};

#ifdef _WIN32
// The real thing on Windows (file_system_windows.cpp). Files are opened
// sharing read and delete; Rename replaces with MoveFileEx and write-through,
// retrying for a moment while another program holds the file it replaces,
// and then fails with EBUSY (ErrorText says it in words). The names are on
// the disk when a rename returns, so SyncDirectory has nothing left to do.
class WindowsFileSystem final : public FileSystem {
 public:
  int CreateNew(const std::string& path, unsigned mode, std::unique_ptr<NewFile>& file) override;
  int Append(const std::string& path, std::span<const std::uint8_t> bytes) override;
  int Link(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int Truncate(const std::string& path, std::uint64_t size) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
  int SyncFile(const std::string& path) override;
  int SyncFileSystem(const std::string& path) override;
};
using SystemFileSystem = WindowsFileSystem;
#else
// The real thing. Writing a large file starts the disk on each megabyte as
// it comes, so that Sync waits for little more than the last one.
class PosixFileSystem final : public FileSystem {
 public:
  int CreateNew(const std::string& path, unsigned mode, std::unique_ptr<NewFile>& file) override;
  int Append(const std::string& path, std::span<const std::uint8_t> bytes) override;
  int Link(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int Truncate(const std::string& path, std::uint64_t size) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
  int SyncFile(const std::string& path) override;
  int SyncFileSystem(const std::string& path) override;
};
using SystemFileSystem = PosixFileSystem;
#endif

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

// The path of `name` in `folder`, with the system's separator (on Windows a
// backslash, none after a drive's "C:" or a folder that ends in one).
std::string InFolder(const std::string& folder, std::string_view name);

// An errno value from these operations in the sysop's words: strerror's, and
// on Windows for EBUSY what holds the file.
std::string ErrorText(int error);

// Sets the modification time of the file at `path` to `seconds` since 1970
// (UTC), leaving its access time; 0 or an errno value.
int SetModifiedTime(const std::string& path, long long seconds);

// Appends the whole file at `path` to `text`: 0, or the errno value of what
// failed (EISDIR for anything that is not a regular file; a FIFO is never
// waited on).
int ReadRegularFile(const std::string& path, std::string& text);

}  // namespace listgate::files

#endif  // LISTGATE_FILES_FILE_SYSTEM_H
