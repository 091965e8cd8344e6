// How Windows paths are split into a folder and joined again: a drive letter
// ("C:"), backslashes or forward slashes, a root ("C:\", "\"), a UNC share.
// Plain string work, built on every system, so that its fuzz target runs
// where libFuzzer does; FolderOf and InFolder are these on Windows.
#ifndef LISTGATE_FILES_WINDOWS_PATH_H
#define LISTGATE_FILES_WINDOWS_PATH_H

#include <string>
#include <string_view>

namespace listgate::files {

// The folder part of a Windows path: "." when it has none, "C:" for
// "C:NAME" (the current folder of drive C), the root with its separator.
std::string WindowsFolderOf(const std::string& path);

// `name` in `folder`, a backslash between them unless the folder ends in a
// separator or is a drive's "C:".
std::string WindowsInFolder(const std::string& folder, std::string_view name);

}  // namespace listgate::files

#endif  // LISTGATE_FILES_WINDOWS_PATH_H
