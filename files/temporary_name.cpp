#include "files/temporary_name.h"

#include <unistd.h>

#include <atomic>

namespace listgate::files {
namespace {

constexpr std::string_view kPrefix = ".listgate-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string TemporaryPath(const std::string& folder, std::string_view purpose) {
  static std::atomic<unsigned> count{0};
  std::string name(kPrefix);
  name += std::to_string(::getpid()) + "-" + std::to_string(++count) + "-";
  name += purpose;
  name += kSuffix;
  return folder + "/" + name;
}

bool IsTemporaryName(std::string_view name) {
  return name.size() > kPrefix.size() + kSuffix.size() && name.substr(0, kPrefix.size()) == kPrefix &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

}  // namespace listgate::files
