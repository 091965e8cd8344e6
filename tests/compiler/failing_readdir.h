// Makes the C library's readdir fail on request inside a test program, so
// that a folder that cannot be read to its end can be shown. Linking
// failing_readdir.cpp puts its readdir and readdir64 in front of the C
// library's for the whole program (std::filesystem included); unarmed, they
// hand every call on.
#ifndef LISTGATE_TESTS_COMPILER_FAILING_READDIR_H
#define LISTGATE_TESTS_COMPILER_FAILING_READDIR_H

namespace listgate::testing {

// The next `goodCalls` readdir calls answer as usual; the one after answers
// null with errno `error`, and the calls after it answer as usual again.
// goodCalls -1 disarms it.
void FailReaddirAfter(int goodCalls, int error);

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_COMPILER_FAILING_READDIR_H
