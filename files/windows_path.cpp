#include "files/windows_path.h"

namespace listgate::files {

std::string WindowsFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:NODEX.ndx" lies in the current folder of drive C.
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
  }
  // The root keeps its separator: "C:\" and "\", not "C:" and "".
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string WindowsInFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && !(path.size() == 2 && path[1] == ':')) {
    path += '\\';
  }
  path += name;
  return path;
}

}  // namespace listgate::files
