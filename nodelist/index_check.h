// Walks a whole Version 7 nodelist index (NODEX.NDX) and reports what is
// wrong with it, for `listgate check`.
#ifndef LISTGATE_NODELIST_INDEX_CHECK_H
#define LISTGATE_NODELIST_INDEX_CHECK_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace listgate::nodelist {

struct IndexCheckResult {
  std::vector<std::string> problems;  // "block N: reason"; empty for a good file
  std::vector<std::string> notes;     // worth knowing, not wrong
  unsigned levels = 0;                // levels walked, leaves included
  std::size_t blocks = 0;             // blocks reached from the root
  std::size_t leaves = 0;
  std::size_t keys = 0;               // leaf entries
  std::size_t branchKeys = 0;         // branch entries
};

// Checks the index held in `file` (the whole file).
IndexCheckResult CheckIndex(std::span<const std::uint8_t> file);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_INDEX_CHECK_H
