// A FileSystem (and a JAM base's FileOps) that fails its n-th operation, for fault loops: raise n until
// the work completes, and check after each failure that nothing was lost.
#ifndef LISTGATE_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H
#define LISTGATE_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H

#include <memory>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "jam/file_ops.h"

namespace listgate::testing {

class FaultyFileSystem final : public files::FileSystem {
 public:
  // failAt 0: nothing fails; n: the n-th operation, of any kind, fails. The
  // operations counted: CreateNew, each Write and Sync of a new file, Append,
  // Link, RenameNoReplace, WriteAt, Truncate, Rename, Unlink and the three
  // syncs (not SetAccess, which goes with its CreateNew).
  explicit FaultyFileSystem(int failAt = 0);
  ~FaultyFileSystem() override;

  // Instead of failing, the process dies at the n-th operation, as a killed
  // run would: _exit(9) at once, or, in a write, after writing half of it.
  void DieInsteadOfFailing() { die_ = true; }
  // A write that fails writes half of its bytes first, as a disk that fills
  // in the middle of a write does (a short write).
  void WriteShort() { short_ = true; }
  // Nothing fails; the process dies right after the n-th sync of any kind
  // (of a file, a folder, a new file or a JAM base's file) has answered.
  void DieAfterSync(int n) { dieAfterSync_ = n; }
  int calls() const { return calls_; }
  // From now on, every counted operation is noted in order, as a line of its
  // kind and its file ("sync-fs DIR", "unlink PATH", "jam-write FD",
  // "jam-sync FD", ...): for tests of the order of the durable steps.
  void Trace() { tracing_ = true; }
  const std::vector<std::string>& trace() const { return trace_; }
  void Note(const std::string& kind, const std::string& file) {
    if (tracing_) trace_.push_back(kind + " " + file);
  }

  // The writes and syncs of a JAM base, counted among this file system's
  // operations, so that one fault loop over a JAM area fails (or dies at)
  // each of the base's and the journal's operations in turn. Reads and sizes
  // are never failed.
  jam::FileOps& JamOps() { return *jamOps_; }

  int CreateNew(const std::string& path, unsigned mode, std::unique_ptr<files::NewFile>& file) override;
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

  // Counts one operation; true when it is the one to fail (in dying mode the
  // process ends here instead).
  bool Fails();
  // The next operation is the one at which the process dies, or that fails
  // with a short write: a write writes half of its bytes first.
  bool WritesHalfNext() const { return (die_ || short_) && calls_ + 1 == failAt_; }
  // A sync that answered: counted for DieAfterSync; answers `result`.
  int Synced(int result);

 private:
  files::PosixFileSystem real_;
  std::unique_ptr<jam::FileOps> jamOps_;
  int failAt_;
  bool die_ = false;
  bool short_ = false;
  int dieAfterSync_ = 0;
  int syncs_ = 0;
  int calls_ = 0;
  bool tracing_ = false;
  std::vector<std::string> trace_;
};

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H
