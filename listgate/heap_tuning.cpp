/*
 * Asks glibc's malloc for a 256 MiB mmap threshold and a 512 MiB trim threshold.
 */
#include "listgate/heap_tuning.h"

#include <malloc.h>

namespace listgate::command {

void KeepFreedMemoryForACompile() {
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

}  // namespace listgate::command
