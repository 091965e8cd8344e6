#include "tests/support/faulty_file_system.h"

#include <cerrno>
#include <unistd.h>

#include <string>

namespace listgate::testing {
namespace {

// A new file whose writes and sync count as operations of the file system.
class FaultyNewFile final : public files::NewFile {
 public:
  FaultyNewFile(FaultyFileSystem& owner, std::unique_ptr<files::NewFile> real)
      : owner_(owner), real_(std::move(real)) {}

  // Not counted: a run counts the same operations as before owners were kept.
  int SetAccess(const files::FileAccess& access) override { return real_->SetAccess(access); }
  // A failing write is a full disk; a dying or short one leaves half of its bytes.
  int Write(std::span<const std::uint8_t> bytes) override {
    owner_.Note("write-new", "");
    if (owner_.WritesHalfNext()) real_->Write(bytes.first(bytes.size() / 2));
    return owner_.Fails() ? ENOSPC : real_->Write(bytes);
  }
  int Sync() override {
    owner_.Note("sync-new", "");
    return owner_.Fails() ? EIO : owner_.Synced(real_->Sync());
  }
  int Close() override { return real_->Close(); }

 private:
  FaultyFileSystem& owner_;
  std::unique_ptr<files::NewFile> real_;
};

// A JAM base's file operations, failing (or dying) at the owner's count.
class FaultyJamOps final : public jam::FileOps {
 public:
  explicit FaultyJamOps(FaultyFileSystem& owner) : owner_(owner) {}
  int ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) override {
    return real_.ReadAt(fd, offset, into, got);
  }
  int Size(int fd, std::uint64_t& size) override { return real_.Size(fd, size); }
  // A failing write is a full disk; a dying or short one leaves half of its bytes.
  int WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    owner_.Note("jam-write", std::to_string(fd));
    if (owner_.WritesHalfNext()) real_.WriteAt(fd, offset, bytes.first(bytes.size() / 2));
    return owner_.Fails() ? ENOSPC : real_.WriteAt(fd, offset, bytes);
  }
  int Truncate(int fd, std::uint64_t size) override {
    owner_.Note("jam-truncate", std::to_string(fd));
    return owner_.Fails() ? EIO : real_.Truncate(fd, size); }
  int Sync(int fd) override {
    owner_.Note("jam-sync", std::to_string(fd));
    return owner_.Fails() ? EIO : owner_.Synced(real_.Sync(fd));
  }

 private:
  FaultyFileSystem& owner_;
  jam::PosixFileOps real_;
};

}  // namespace

FaultyFileSystem::FaultyFileSystem(int failAt) : jamOps_(std::make_unique<FaultyJamOps>(*this)), failAt_(failAt) {}

FaultyFileSystem::~FaultyFileSystem() = default;

bool FaultyFileSystem::Fails() {
  if (++calls_ != failAt_) return false;
  if (die_) ::_exit(9);
  return true;
}

int FaultyFileSystem::Synced(int result) {
  if (result == 0 && dieAfterSync_ > 0 && ++syncs_ == dieAfterSync_) ::_exit(9);
  return result;
}

int FaultyFileSystem::CreateNew(const std::string& path, unsigned mode, std::unique_ptr<files::NewFile>& file) {
  Note("create", path);
  if (Fails()) return ENOSPC;
  std::unique_ptr<files::NewFile> real;
  if (const int error = real_.CreateNew(path, mode, real); error != 0) return error;
  file = std::make_unique<FaultyNewFile>(*this, std::move(real));
  return 0;
}

int FaultyFileSystem::Append(const std::string& path, std::span<const std::uint8_t> bytes) {
  Note("append", path);
  if (WritesHalfNext()) real_.Append(path, bytes.first(bytes.size() / 2));
  return Fails() ? ENOSPC : real_.Append(path, bytes);
}

int FaultyFileSystem::Link(const std::string& from, const std::string& to) {
  Note("link", to);
  return Fails() ? EIO : real_.Link(from, to);
}

int FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Note("rename", to);
  return Fails() ? EIO : real_.RenameNoReplace(from, to);
}

// A dying or short write in place leaves its first half, as a torn write would.
int FaultyFileSystem::WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  Note("write-at", path);
  if (WritesHalfNext()) real_.WriteAt(path, offset, bytes.first(bytes.size() / 2));
  return Fails() ? EIO : real_.WriteAt(path, offset, bytes);
}

int FaultyFileSystem::Truncate(const std::string& path, std::uint64_t size) {
  Note("truncate", path);
  return Fails() ? EIO : real_.Truncate(path, size);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  Note("rename", to);
  return Fails() ? EIO : real_.Rename(from, to);
}

int FaultyFileSystem::Unlink(const std::string& path) {
  Note("unlink", path);
  return Fails() ? EIO : real_.Unlink(path);
}

int FaultyFileSystem::SyncDirectory(const std::string& path) {
  Note("sync-dir", path);
  return Fails() ? EIO : Synced(real_.SyncDirectory(path));
}

int FaultyFileSystem::SyncFile(const std::string& path) {
  Note("sync-file", path);
  return Fails() ? EIO : Synced(real_.SyncFile(path));
}

int FaultyFileSystem::SyncFileSystem(const std::string& path) {
  Note("sync-fs", path);
  return Fails() ? EIO : Synced(real_.SyncFileSystem(path));
}

}  // namespace listgate::testing
