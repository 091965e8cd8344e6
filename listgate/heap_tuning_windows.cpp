#include "listgate/heap_tuning.h"

namespace listgate::command {

// The Windows heap keeps freed blocks for reuse by itself, and the big
// arrays come from VirtualAlloc (compiler/big_allocator_windows.cpp): there
// is nothing to set.
void KeepFreedMemoryForACompile() {}

}  // namespace listgate::command
