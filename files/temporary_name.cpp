/*
 * Makes names that carry their maker's process id and a running number, and reads the id back to
 * learn whether that process still exists. The id must stay right after the prefix and end at a
 * dash, or IsLeftOver cannot find it.
 */
#include "files/temporary_name.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>

namespace listgate::files {
namespace {

constexpr std::string_view kPrefix = ".listgate-";
constexpr std::string_view kSuffix = ".tmp";

// The process's id, asked once rather than for every name (a run names
// thousands of files); a child made by fork asks again.
std::atomic<pid_t> ownPid{0};

pid_t OwnPid() {
  pid_t pid = ownPid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool watched = [] {
    ::pthread_atfork(nullptr, nullptr, [] { ownPid.store(0, std::memory_order_relaxed); });
    return true;
  }();
  (void)watched;
  pid = ::getpid();
  ownPid.store(pid, std::memory_order_relaxed);
  return pid;
}

}  // namespace

std::string TemporaryPath(const std::string& folder, std::string_view purpose) {
  static std::atomic<unsigned> count{0};
  std::string name(kPrefix);
  name += std::to_string(OwnPid()) + "-" + std::to_string(++count) + "-";
  name += purpose;
  name += kSuffix;
  return folder + "/" + name;
}

bool IsTemporaryName(std::string_view name) {
  // The size test comes first, so that neither the subtraction nor substr runs out of range.
  return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

bool IsLeftOver(std::string_view name) {
  if (!IsTemporaryName(name)) return false;
  const std::string_view rest = name.substr(kPrefix.size());
  const std::size_t dash = rest.find('-');
  long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    // Tested before the multiplication: the largest result is 99999999 * 10 + 9 = 999999999, which
    // fits a 32-bit pid_t.
    if (c < '0' || c > '9' || pid > 99999999) return false;
    pid = pid * 10 + (c - '0');
  }
  // An id of 0 must not reach kill, which takes it for the caller's process group.
  if (dash == std::string_view::npos || pid <= 0) return false;
  // Signal 0 sends nothing and only asks; EPERM would mean that the process exists.
  return pid != OwnPid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace listgate::files
