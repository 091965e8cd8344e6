#include "faulty_file_system.h"

#include <cerrno>

namespace listgate::testing {

// A failing WriteNewFile is a full disk: the real layer removes what it began,
// so nothing of the file remains.
int FaultyFileSystem::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) {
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
