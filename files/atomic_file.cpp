/*
 * Writes a file under a temporary name and gives it its real one as the last step. The calls must
 * run Create or CreateAs, Write, Finish, then RenameTo or LinkTo; temporary_, file_ and named_
 * record how far an object has come. The destructor uses them to remove what was never named.
 */
#include "files/atomic_file.h"

#include <cerrno>

#include "files/temporary_name.h"

namespace listgate::files {

AtomicFile::~AtomicFile() {
  file_.reset();
  if (!temporary_.empty() && !named_) files_.Unlink(temporary_);
}

int AtomicFile::Create(const std::string& folder, std::string_view purpose, unsigned mode) {
  temporary_ = TemporaryPath(folder, purpose);
  const int error = files_.CreateNew(temporary_, mode, file_);
  if (error != 0) temporary_.clear();  // nothing of ours to remove
  return error;
}

int AtomicFile::CreateAs(const std::string& folder, std::string_view purpose, const FileAccess& access) {
  int error = Create(folder, purpose, access.mode);
  if (error == 0) error = file_->SetAccess(access);
  // file_ is set here only if SetAccess failed; after a failed Create there is nothing to undo.
  if (error != 0 && file_) {
    file_.reset();
    files_.Unlink(temporary_);
    temporary_.clear();
  }
  return error;
}

int AtomicFile::Write(std::span<const std::uint8_t> bytes) { return file_ ? file_->Write(bytes) : EBADF; }

int AtomicFile::Finish(bool syncData) {
  if (!file_) return EBADF;
  int error = syncData ? file_->Sync() : 0;
  // Closed even when the sync failed, and the first error is the one answered.
  if (const int closed = file_->Close(); error == 0) error = closed;
  file_.reset();
  return error;
}

int AtomicFile::RenameTo(const std::string& path) {
  // An open file_ means Finish has not run. A failed Finish also empties file_, so the caller must
  // stop at its error.
  if (temporary_.empty() || file_ || named_) return EBADF;
  const int error = files_.Rename(temporary_, path);
  if (error == 0) named_ = true;
  return error;
}

int AtomicFile::LinkTo(const std::string& path) {
  if (temporary_.empty() || file_ || named_) return EBADF;
  const int error = files_.RenameNoReplace(temporary_, path);
  if (error != 0) return error;
  named_ = true;
  return 0;
}

int WriteFileAtomically(FileSystem& files, const std::string& path, std::span<const std::uint8_t> bytes,
                        unsigned mode, bool syncFolder) {
  const std::string folder = FolderOf(path);
  AtomicFile file(files);
  int error = file.Create(folder, "replace", mode);
  if (error == 0) error = file.Write(bytes);
  if (error == 0) error = file.Finish();
  if (error == 0) error = file.RenameTo(path);
  if (error == 0 && syncFolder) error = files.SyncDirectory(folder);
  return error;
}

}  // namespace listgate::files
