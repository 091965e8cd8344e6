// A JAM base's reads, writes and syncs (jam/file_ops.h) served from memory,
// so that the fuzz target hands a base its bytes without writing them to a
// disk. MessageBase still opens the base's three files by name (it locks the
// .jhr), so they exist once, empty, and are never written: each descriptor
// the base reads through is matched to its file by the file's inode (one
// fstat per descriptor and input), and the file's bytes are the input's.
#ifndef LISTGATE_FUZZ_JAM_AREA_MEMORY_BASE_OPS_H
#define LISTGATE_FUZZ_JAM_AREA_MEMORY_BASE_OPS_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "jam/file_ops.h"

namespace listgate::fuzzing {

class MemoryBaseOps final : public jam::FileOps {
 public:
  // The bytes of the file with inode `inode` (not owned; must outlive every
  // base opened with these ops).
  void Serve(ino_t inode, std::string& bytes) { files_.emplace_back(inode, &bytes); }
  // Forgets which descriptor is which file: the next input's base opens
  // them again, perhaps under other numbers.
  void ForgetDescriptors() { descriptors_.clear(); }

  int ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) override;
  int WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int Truncate(int fd, std::uint64_t size) override;
  int Size(int fd, std::uint64_t& size) override;
  int Sync(int fd) override;

 private:
  // The bytes behind `fd`, or null for a descriptor of no served file.
  std::string* FileOf(int fd);

  std::vector<std::pair<ino_t, std::string*>> files_;
  std::vector<std::pair<int, std::string*>> descriptors_;
};

}  // namespace listgate::fuzzing

#endif  // LISTGATE_FUZZ_JAM_AREA_MEMORY_BASE_OPS_H
