// What the JAM fuzz targets share: the input, split into a base's four files
// and the journal beside it by a small header of lengths (so that a mutation
// of one file leaves the others where they were), and the folder a run needs.
//
//   off  size  field
//     0     4  length of .jhr, little-endian
//     4     4  length of .jdt
//     8     4  length of .jdx
//    12     4  length of .jlr
//    16     n  those files' bytes in that order (each cut to what is left),
//              then the rest: <base>.listgate.journal
//
// The base is served from memory (memory_base_ops.h); the journal and the
// record of screened messages are real files, since a run reads them by
// name, in one folder per process, made once and reused by every input:
// /dev/shm/<target>_fuzz.<pid> (under $TMPDIR instead where that is set, as the
// test command and fuzz/campaign.sh set it to a folder they remove).
// libFuzzer leaves by _Exit on a crash, a timeout or Ctrl-C, when atexit
// does not run; so each start also removes the folders of that target's
// processes that are gone.
#ifndef LISTGATE_FUZZ_JAM_AREA_JAM_INPUT_H
#define LISTGATE_FUZZ_JAM_AREA_JAM_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "memory_base_ops.h"

namespace listgate::fuzzing {

// Ends the process, for libFuzzer to keep the input, unless `condition`.
void Require(bool condition);

// The base's files as the input gives them.
struct BaseFiles {
  std::string jhr, jdt, jdx, jlr;
};

// The base's path without extension and the memory its three files are
// served from.
struct JamScratch {
  std::string folder;
  std::string base;
  BaseFiles files;
  MemoryBaseOps ops;
};

// The process's one scratch folder for the target named `target`, made on
// the first call.
JamScratch& TheJamScratch(std::string_view target);

// Puts the input's files in place: the base's in memory, the journal on the
// disk; no record of screened messages.
void LoadInput(JamScratch& scratch, const std::uint8_t* data, std::size_t size);

// Every header an index record points at, decoded from the bytes, encodes
// back to the very bytes it was read from.
void CheckHeadersEncodeBack(const BaseFiles& files);

}  // namespace listgate::fuzzing

#endif  // LISTGATE_FUZZ_JAM_AREA_JAM_INPUT_H
