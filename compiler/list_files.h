// Finding and reading the input lists.
#ifndef LISTGATE_COMPILER_LIST_FILES_H
#define LISTGATE_COMPILER_LIST_FILES_H

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/records.h"

namespace listgate::compiler {

// A failure that stops the compile job; what() names the file and the reason.
class CompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "NODELIST.*" (any base name, the extension a single '*') means the file of
// that base name (case ignored) whose extension is the highest day number
// (three digits). Other names are returned as they are. Throws CompileError
// when a wildcard matches nothing.
std::string ResolveListName(const std::string& name);

// The bytes of a whole file, read into memory that is not cleared first (a
// weekly list with its pointlist is megabytes).
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(std::unique_ptr<char[]> bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// The whole file. Throws CompileError("name: cannot read: reason").
FileBytes ReadWholeFile(const std::string& path);

// "zone:net/node" or "zone:net/node.point" for a non-zero point.
std::string AddressText(const NodeAddress& address);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_LIST_FILES_H
