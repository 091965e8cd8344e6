// Fuzz target for how listgate.exe splits a Windows path into its folder and
// joins a folder and a name (files/windows_path.h), and for the same pair on
// this system (files/file_system.h). The input is a path; where it holds a
// NUL, also a folder (before it) and a name (after it, up to the next NUL).
//
// Whatever the bytes:
//   - the folder of a path is never empty, and is the path's own start ("."
//     for a bare name, "C:" for "C:NAME", a root its own folder);
//   - a folder and a name joined gain at most one backslash between them,
//     and split again give the folder back (without the one trailing
//     separator it may have had) and the name after it: for a folder as
//     Windows takes one (a drive letter only at its start) and a name of a
//     file (no separator, no colon);
//   - on this system, a folder and a name joined and split give the folder
//     back whole.
// The sanitizers and the library's assertions catch any reading out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/windows_path.h"

namespace {

using listgate::files::WindowsFolderOf;
using listgate::files::WindowsInFolder;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A folder as Windows takes one: not empty, a colon only after a drive
// letter at its start.
bool WindowsFolder(std::string_view folder) {
  if (folder.empty()) return false;
  const std::size_t colon = folder.find(':');
  if (colon == std::string_view::npos) return true;
  return colon == 1 && IsLetter(folder[0]) && folder.find(':', 2) == std::string_view::npos;
}

// A file's name: not empty, no separator, no colon.
bool FileName(std::string_view name) { return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos; }

void CheckFolderOf(const std::string& path) {
  const std::string folder = WindowsFolderOf(path);
  Require(!folder.empty());
  if (path.find_first_of("\\/") == std::string::npos) {
    Require(folder == "." || (folder.size() == 2 && folder[1] == ':' && path.starts_with(folder)));
  } else {
    Require(path.starts_with(folder));  // a root ("C:\\", "\\") is its own folder
  }
}

void CheckJoinAndSplit(const std::string& folder, std::string_view name) {
  const std::string joined = WindowsInFolder(folder, name);
  Require(joined.starts_with(folder) && joined.ends_with(name));
  const std::size_t added = joined.size() - folder.size() - name.size();
  Require(added == 0 || (added == 1 && joined[folder.size()] == '\\'));
  if (!WindowsFolder(folder) || !FileName(name)) return;
  const std::string split = WindowsFolderOf(joined);
  Require(split == folder || (IsSeparator(folder.back()) && split == folder.substr(0, folder.size() - 1)));
  std::string_view rest = std::string_view(joined).substr(split.size());
  if (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  Require(rest == name);
}

void CheckThisSystem(const std::string& folder, std::string_view name) {
  if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos) return;
  Require(listgate::files::FolderOf(listgate::files::InFolder(folder, name)) == folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckFolderOf(input);
  const std::size_t nul = input.find('\0');
  if (nul == std::string::npos) return 0;
  const std::string folder = input.substr(0, nul);
  const std::string_view rest = std::string_view(input).substr(nul + 1);
  const std::string_view name = rest.substr(0, rest.find('\0'));
  CheckFolderOf(folder);
  CheckJoinAndSplit(folder, name);
  CheckThisSystem(folder, name);
  return 0;
}
