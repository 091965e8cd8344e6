// Whether a file can serve as a Version 7 nodelist index (NODEX.NDX) at all:
// for a Host or a tool to ask before it searches. The search answers -1 both
// for an address that is not listed and for a file it cannot search; this
// tells "cannot search" from "not listed".
#ifndef LISTGATE_NODELIST_INDEX_PROBE_H
#define LISTGATE_NODELIST_INDEX_PROBE_H

#include <optional>
#include <string>

namespace listgate::nodelist {

// Looks at what every search reads first (nodelist/index_layout.h):
//   - the file: there, a regular file (links followed), not empty, at least
//     one 512-byte block;
//   - the control block: blockSize 512 or more; rootBlock a block after it
//     whose first 512 bytes lie inside the file and which starts no later
//     than byte 2^31 - 1, as far as a search reaches;
//   - the root block: a leaf (firstChild -1) with 1 to 62 entries, or a branch
//     node with 1 to 41 entries whose firstChild is a block other than the
//     control block and the root, inside the file and within that reach.
// It does not walk the tree: a file it passes may still be damaged below the
// root (`listgate check` walks all of it), and a file replaced after the call
// is not seen.
//
// Answers nullopt when the file can serve, else the reason as a phrase that
// does not name the file (the caller does), e.g. "missing", "not a regular
// file", "empty", "shorter than one 512-byte block (100 bytes)", "block size
// 0 is below 512", "root block 7 lies past the end (3 blocks)".
//
// Opens the file read-only, close-on-exec and non-blocking, without a lock,
// reads two blocks at most and closes it before it returns. Safe to call from
// any thread; throws nothing but std::bad_alloc.
std::optional<std::string> ProbeIndexFile(const std::string& path);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_INDEX_PROBE_H
