// Finding and reading the input lists.
#ifndef LISTGATE_COMPILER_LIST_FILES_H
#define LISTGATE_COMPILER_LIST_FILES_H

#include <stdexcept>
#include <string>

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

// The whole file. Throws CompileError("name: cannot read: reason").
std::string ReadWholeFile(const std::string& path);

// "zone:net/node" or "zone:net/node.point" for a non-zero point.
std::string AddressText(const NodeAddress& address);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_LIST_FILES_H
