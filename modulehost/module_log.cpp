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

// The mark HostLine gives a module's line (not empty).
char HostMark(std::string_view line) {
  if (StartsWith(line, "!Remapped: ")) return '+';
  if (StartsWith(line, "!Remapped crash mail ")) return '*';
  if (StartsWith(line, "@")) return ':';
  return line.front();
}

}  // namespace

std::string HostLine(std::string_view moduleLine) {
  std::string line(moduleLine);
  if (!line.empty()) line[0] = HostMark(line);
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
  // Mark and text apart: the same line as HostLine's, without a copy of it.
  if (text.empty()) {
    gRoute->Write(text);
  } else {
    gRoute->Write(HostMark(text), text.substr(1));
  }
  gLastText.assign(text.empty() ? text : text.substr(1));  // in the capacity it has

  return 0;
}

void ModuleLogRoute::Forget() { gLastText.clear(); }

std::string ModuleLogRoute::LastText() const { return gLastText; }

}  // namespace listgate::modulehost
