// Both functions under their own names: with 64-bit file offsets the
// headers would give readdir the name readdir64 (and 64-bit time needs them).
#undef _TIME_BITS
#undef _FILE_OFFSET_BITS

#include "tests/compiler/failing_readdir.h"

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace listgate::testing {
namespace {

std::atomic<int> callsUntilFailure{-1};  // -1: unarmed
std::atomic<int> failureError{0};

// True when this call is the armed one.
bool FailsNow() {
  int left = callsUntilFailure.load();
  while (left >= 0) {
    if (callsUntilFailure.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}

// The C library's own function of that name. libstdc++ calls readdir on
// 64-bit systems and readdir64 on 32-bit ones.
template <class Entry>
Entry* Forward(const char* name, DIR* folder) {
  if (FailsNow()) {
    errno = failureError.load();
    return nullptr;
  }
  using Function = Entry* (*)(DIR*);
  const auto real = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
  return real(folder);
}

}  // namespace

void FailReaddirAfter(int goodCalls, int error) {
  failureError = error;
  callsUntilFailure = goodCalls;
}

}  // namespace listgate::testing

extern "C" struct dirent* readdir(DIR* folder) {
  return listgate::testing::Forward<struct dirent>("readdir", folder);
}

extern "C" struct dirent64* readdir64(DIR* folder) {
  return listgate::testing::Forward<struct dirent64>("readdir64", folder);
}
