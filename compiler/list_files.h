// Finding and reading the input lists. The reading is one source file per
// kind of system (list_files.cpp, list_files_windows.cpp).
#ifndef LISTGATE_COMPILER_LIST_FILES_H
#define LISTGATE_COMPILER_LIST_FILES_H

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "compiler/big_allocator.h"

#include "moduleapi/records.h"

namespace listgate::compiler {

// A failure that stops the compile job; what() names the file and the reason.
class CompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a whole file (a weekly list with its pointlist is megabytes:
// they go to the big allocator and are not cleared before the read).
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::size_t size) : bytes_(size == 0 ? nullptr : BigAllocator<char>().allocate(size)), size_(size) {}
  FileBytes(FileBytes&& other) noexcept : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  FileBytes& operator=(FileBytes&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (bytes_ != nullptr) BigAllocator<char>().deallocate(bytes_, size_);
  }

  char* data() { return bytes_; }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// The whole file. Throws CompileError("name: cannot read: reason").
FileBytes ReadWholeFile(const std::string& path);

// Up to `limit` bytes from the start of the file; empty when it cannot be read.
std::string ReadFileStart(const std::string& path, std::size_t limit);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_LIST_FILES_H
