#include "tests/support/allocation_hook.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/module_heap.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<bool> failing{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (!failing) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace listgate::testing {

void StartCountingAllocations() {
  allocations = 0;
  counting = true;
}

int StopCountingAllocations() {
  counting = false;
  return allocations;
}

void StartFailingAllocations() {
  // The module's own heap too, where the program's operator new is not the
  // module's (Windows); done while the heap still works.
  FailModuleHeapWhile(failing);
  failing = true;
}
void StopFailingAllocations() { failing = false; }

}  // namespace listgate::testing
