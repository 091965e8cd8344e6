#include "files/process_id.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace listgate::files {
namespace {

// The process's id, asked once rather than for every name (a run names
// thousands of files); a child made by fork asks again.
std::atomic<pid_t> ownPid{0};

}  // namespace

long OwnProcessId() {
  pid_t pid = ownPid.load(std::memory_order_relaxed);
  if (pid != 0) return static_cast<long>(pid);
  static const bool watched = [] {
    ::pthread_atfork(nullptr, nullptr, [] { ownPid.store(0, std::memory_order_relaxed); });
    return true;
  }();
  (void)watched;
  pid = ::getpid();
  ownPid.store(pid, std::memory_order_relaxed);
  return static_cast<long>(pid);
}

bool ProcessIsGone(long id) { return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH; }

}  // namespace listgate::files
