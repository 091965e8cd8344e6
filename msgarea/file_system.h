// The few file operations by which the Host changes the netmail area, behind
// one small interface, so that tests can fail any one of them.
//
// Every operation answers 0 on success or the errno value of its failure.
#ifndef LISTGATE_MSGAREA_FILE_SYSTEM_H
#define LISTGATE_MSGAREA_FILE_SYSTEM_H

#include <cstdint>
#include <span>
#include <string>

namespace listgate::msgarea {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates `path`, which must not exist, writes `bytes`, fsyncs and closes it.
  // On failure the partial file is removed.
  virtual int WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) = 0;
  // Appends `bytes` to `path`, creating it; no fsync.
  virtual int Append(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int SyncDirectory(const std::string& path) = 0;
};

// The real thing.
class PosixFileSystem final : public FileSystem {
 public:
  int WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) override;
  int Append(const std::string& path, std::span<const std::uint8_t> bytes) override;
  int Link(const std::string& from, const std::string& to) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
};

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_FILE_SYSTEM_H
