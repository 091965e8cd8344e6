/*
 * A process-wide set of device and inode pairs, guarded by one mutex, records the claims, and the
 * result of inserting a pair tells the caller whether it came first.
 */
#include "jam/open_bases.h"

#include <mutex>
#include <set>
#include <utility>

namespace listgate::jam {
namespace {

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

std::set<std::pair<dev_t, ino_t>>& Claimed() {
  static std::set<std::pair<dev_t, ino_t>> claimed;
  return claimed;
}

}  // namespace

bool ClaimBase(dev_t device, ino_t inode) {
  const std::lock_guard<std::mutex> hold(Guard());
  // A pair already present leaves the set unchanged and answers false.
  return Claimed().emplace(device, inode).second;
}

void ReleaseBase(dev_t device, ino_t inode) {
  const std::lock_guard<std::mutex> hold(Guard());
  Claimed().erase({device, inode});
}

}  // namespace listgate::jam
