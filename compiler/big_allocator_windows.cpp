// The big allocator on Windows: blocks straight from VirtualAlloc, committed
// as they are reserved. No huge pages: Windows gives those only to a process
// that holds the "lock pages in memory" privilege, which a sysop's is not.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "compiler/big_allocator.h"

namespace listgate::compiler {

void* AllocateBig(std::size_t bytes) noexcept {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeBig(void* block, std::size_t) noexcept {
  if (block != nullptr) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace listgate::compiler
