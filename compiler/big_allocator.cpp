#include "compiler/big_allocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace listgate::compiler {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateBig(std::size_t bytes) noexcept {
  if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) return nullptr;
  const std::size_t size = RoundUp(bytes);
  // Map one huge page more than needed, then give back what lies outside the
  // aligned part.
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(block, size, MADV_HUGEPAGE);  // a hint: without it the block works as well
#endif
  return block;
}

void FreeBig(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) ::munmap(block, RoundUp(bytes));
}

}  // namespace listgate::compiler
