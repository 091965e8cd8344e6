// A pwrite that answers 0 (nothing written, no error), as a device or a FUSE
// file system may: linked into this test program only, it stands in for the
// C library's for every caller in the program. After 100 calls it fails with
// EIO, so that a caller that would ask for ever ends instead of hanging the
// test. No system header: its declarations may rename pwrite to pwrite64.
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "tests/jam/pwrite_answering_zero.h"

namespace {
int calls = 0;

long Answer() {
  if (++calls > 100) {
    errno = EIO;
    return -1;
  }
  return 0;
}
}  // namespace

int PwriteCalls() { return calls; }

extern "C" long pwrite(int, const void*, std::size_t, long) { return Answer(); }
extern "C" long pwrite64(int, const void*, std::size_t, std::int64_t) { return Answer(); }
