// The heap under the loaded module, for the allocation hook. On Linux the
// module's operator new binds to the test program's (symbol interposition),
// so failing the program's fails the module's. A Windows DLL brings its own
// operator new, which no program can replace; it takes its memory through
// msvcrt.dll's malloc, calloc and realloc, found through the DLL's import
// table, and those are what a test can fail there.
#ifndef LISTGATE_TESTS_SUPPORT_MODULE_HEAP_H
#define LISTGATE_TESTS_SUPPORT_MODULE_HEAP_H

#include <atomic>

namespace listgate::testing {

// From now on, while `failing` holds, every allocation the loaded module
// under test makes fails (null from malloc, calloc and realloc). For the
// module loaded now; a later load needs a call of its own.
void FailModuleHeapWhile(const std::atomic<bool>& failing);

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_MODULE_HEAP_H
