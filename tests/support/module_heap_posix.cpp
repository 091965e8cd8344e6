// Nothing to do on Linux: the module's operator new is the program's.
#include "tests/support/module_heap.h"

namespace listgate::testing {

void FailModuleHeapWhile(const std::atomic<bool>&) {}

}  // namespace listgate::testing
