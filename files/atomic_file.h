// A file that takes its name only when it is complete and on the disk: it is
// written under a temporary name in the folder it belongs to, its data synced,
// and only then named, by a rename (replacing whatever stood under the name)
// or by a link (only where no file stands yet). A reader sees the old file or
// the whole new one, never a part; a power cut after the naming, once the
// folder is synced, leaves the new one.
#ifndef LISTGATE_FILES_ATOMIC_FILE_H
#define LISTGATE_FILES_ATOMIC_FILE_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace listgate::files {

class AtomicFile {
 public:
  // Nothing is created until Create. `files` must outlive the object.
  explicit AtomicFile(FileSystem& files) : files_(files) {}
  // Removes the temporary file unless it was renamed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file in `folder` (see TemporaryPath), with `mode`
  // less the umask, as open(2) does.
  int Create(const std::string& folder, std::string_view purpose, unsigned mode);
  // The same, the file given `access` (mode whole, owner, group) before
  // anything is written.
  int CreateAs(const std::string& folder, std::string_view purpose, const FileAccess& access);
  int Write(std::span<const std::uint8_t> bytes);
  // Syncs the data (unless the caller syncs a whole batch of files at once
  // with FileSystem::SyncFileSystem before naming any) and closes the file.
  // Write no more after it.
  int Finish(bool syncData = true);
  // After Finish: the file takes the name `path`, replacing a file of that name.
  int RenameTo(const std::string& path);
  // After Finish: the file takes the name `path` only if no file has it
  // (EEXIST otherwise, and another name may be tried), in place of its
  // temporary name.
  int LinkTo(const std::string& path);

  const std::string& temporaryPath() const { return temporary_; }

 private:
  FileSystem& files_;
  std::unique_ptr<NewFile> file_;
  std::string temporary_;
  bool named_ = false;
};

// `path` replaced (or created) whole with `bytes`: AtomicFile, rename, and the
// folder synced unless the caller syncs it later for several files at once.
int WriteFileAtomically(FileSystem& files, const std::string& path, std::span<const std::uint8_t> bytes,
                        unsigned mode, bool syncFolder = true);

}  // namespace listgate::files

#endif  // LISTGATE_FILES_ATOMIC_FILE_H
