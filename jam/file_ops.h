// The system calls a MessageBase makes on the files it holds open, behind one
// small interface, so that tests can fail any one of them and see what a
// crash at that point would leave.
//
// Every operation answers 0 on success or the errno value of its failure.
// Opening, closing and locking are not here: they are not what a fault test
// needs to interrupt, and locks must stay with the descriptors MessageBase
// owns.
#ifndef LISTGATE_JAM_FILE_OPS_H
#define LISTGATE_JAM_FILE_OPS_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace listgate::jam {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Reads up to into.size() bytes at `offset`; `got` is how many came (fewer
  // only at the end of the file).
  virtual int ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) = 0;
  // Writes all of `bytes` at `offset`, or fails (part of them may be written).
  virtual int WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Cuts the file to `size` bytes: what a failed write appended goes again.
  virtual int Truncate(int fd, std::uint64_t size) = 0;
  virtual int Size(int fd, std::uint64_t& size) = 0;
  // fsync: the file's data and size are on the disk when it answers 0.
  virtual int Sync(int fd) = 0;
};

// pread, pwrite, ftruncate, fstat and fsync, retried on EINTR and on short
// transfers; a pwrite that writes nothing (and reports no error) fails with
// ENOSPC instead of being tried for ever.
class PosixFileOps final : public FileOps {
 public:
  int ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) override;
  int WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int Truncate(int fd, std::uint64_t size) override;
  int Size(int fd, std::uint64_t& size) override;
  int Sync(int fd) override;
};

// The process's one PosixFileOps; it holds no state.
FileOps& SystemFileOps();

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_FILE_OPS_H
