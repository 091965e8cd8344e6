#include "modulehost/module_log.h"

#include <cstring>

namespace listgate::modulehost {
namespace {

// A module's line is formatted in a buffer of its own; one that is longer
// than this has lost its NUL, and no more of it is read.
constexpr std::size_t kLongestLine = 4096;

LogFile* gRoute = nullptr;
std::string gLastText;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string HostLine(std::string_view moduleLine) {
  std::string line(moduleLine);
  if (StartsWith(line, "!Remapped: ")) {
    line[0] = '+';
  } else if (StartsWith(line, "!Remapped crash mail ")) {
    line[0] = '*';
  } else if (StartsWith(line, "@")) {
    line[0] = ':';
  }
  return line;
}

ModuleLogRoute::ModuleLogRoute(LogFile& log) {
  gRoute = &log;
  gLastText.clear();
}

ModuleLogRoute::~ModuleLogRoute() { gRoute = nullptr; }

std::int32_t ModuleLogRoute::Line(const char* line) {
  if (line == nullptr || gRoute == nullptr) return 0;
  const std::string_view text(line, strnlen(line, kLongestLine));
  gRoute->Write(HostLine(text));
  gLastText = std::string(text.empty() ? text : text.substr(1));
  return 0;
}

void ModuleLogRoute::Forget() { gLastText.clear(); }

std::string ModuleLogRoute::LastText() const { return gLastText; }

}  // namespace listgate::modulehost
