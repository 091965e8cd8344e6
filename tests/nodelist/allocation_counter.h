// Counts the heap allocations (operator new) a test program makes while
// counting is on. Linking allocation_counter.cpp replaces the global operator
// new and delete of the whole program.
#ifndef LISTGATE_TESTS_NODELIST_ALLOCATION_COUNTER_H
#define LISTGATE_TESTS_NODELIST_ALLOCATION_COUNTER_H

namespace listgate::testing {

void StartCountingAllocations();
// Stops counting and answers the allocations since the start.
int StopCountingAllocations();

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_NODELIST_ALLOCATION_COUNTER_H
