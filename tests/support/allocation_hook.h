// Counts, or fails, the heap allocations (operator new) a test program makes
// while the hook is on. Linking allocation_hook.cpp replaces the global
// operator new and delete of the whole program, the module it loads included
// (the module's calls bind to the program's operator new), so each test that
// links it has a binary of its own.
#ifndef LISTGATE_TESTS_SUPPORT_ALLOCATION_HOOK_H
#define LISTGATE_TESTS_SUPPORT_ALLOCATION_HOOK_H

namespace listgate::testing {

void StartCountingAllocations();
// Stops counting and answers the allocations since the start.
int StopCountingAllocations();

// Every allocation fails (operator new throws std::bad_alloc, the nothrow
// forms answer null) until StopFailingAllocations: the program's, and the
// loaded module's (on Windows through its imports of malloc, calloc and
// realloc: module_heap.h), so the module must be loaded when it is called.
void StartFailingAllocations();
void StopFailingAllocations();

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_ALLOCATION_HOOK_H
