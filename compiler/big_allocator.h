// An allocator for the compiler's large arrays (the input text, the systems,
// their order and links). Blocks of a megabyte or more come straight from the
// kernel, aligned to 2 MiB and marked for huge pages: filling tens of
// megabytes page by page costs more than the whole compile otherwise does.
// Smaller blocks come from operator new as usual.
#ifndef LISTGATE_COMPILER_BIG_ALLOCATOR_H
#define LISTGATE_COMPILER_BIG_ALLOCATOR_H

#include <cstddef>
#include <new>
#include <vector>

namespace listgate::compiler {

inline constexpr std::size_t kBigBlock = std::size_t{1} << 20;

// Blocks of at least kBigBlock bytes; null when the kernel refuses.
void* AllocateBig(std::size_t bytes) noexcept;
void FreeBig(void* block, std::size_t bytes) noexcept;

template <class T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kBigBlock) return static_cast<T*>(::operator new(bytes));
    void* block = AllocateBig(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kBigBlock) {
      ::operator delete(block);
    } else {
      FreeBig(block, bytes);
    }
  }

  template <class U>
  bool operator==(const BigAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_BIG_ALLOCATOR_H
