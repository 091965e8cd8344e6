#include "modulehost/module_log.h"

#include <cstring>
#include <string_view>

namespace listgate::modulehost {
namespace {

// A module's line is formatted in a buffer of its own; one that is longer
// than this has lost its NUL, and no more of it is read.
constexpr std::size_t kLongestLine = 4096;

LogFile* gRoute = nullptr;

}  // namespace

ModuleLogRoute::ModuleLogRoute(LogFile& log) { gRoute = &log; }

ModuleLogRoute::~ModuleLogRoute() { gRoute = nullptr; }

std::int32_t ModuleLogRoute::Line(const char* line) {
  if (line != nullptr && gRoute != nullptr) gRoute->Write(std::string_view(line, strnlen(line, kLongestLine)));
  return 0;
}

}  // namespace listgate::modulehost
