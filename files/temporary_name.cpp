#include "files/temporary_name.h"

#include <atomic>

#include "files/file_system.h"
#include "files/process_id.h"

namespace listgate::files {
namespace {

constexpr std::string_view kPrefix = ".listgate-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string TemporaryPath(const std::string& folder, std::string_view purpose) {
  static std::atomic<unsigned> count{0};
  std::string name(kPrefix);
  name += std::to_string(OwnProcessId()) + "-" + std::to_string(++count) + "-";
  name += purpose;
  name += kSuffix;
  return InFolder(folder, name);
}

bool IsTemporaryName(std::string_view name) {
  return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

bool IsLeftOver(std::string_view name) {
  if (!IsTemporaryName(name)) return false;
  const std::string_view rest = name.substr(kPrefix.size());
  const std::size_t dash = rest.find('-');
  long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 99999999) return false;
    pid = pid * 10 + (c - '0');
  }
  if (dash == std::string_view::npos || pid <= 0) return false;
  return pid != OwnProcessId() && ProcessIsGone(pid);
}

}  // namespace listgate::files
