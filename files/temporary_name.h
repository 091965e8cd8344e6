// The one place that names the temporary files the tools write beside the
// files that matter: ".listgate-<pid>-<n>-<purpose>.tmp". The leading dot and
// the ".tmp" suffix keep every tosser and reader away from them (no "*.msg",
// no "NODEX.*"), and the next run recognises a killed run's leftovers.
#ifndef LISTGATE_FILES_TEMPORARY_NAME_H
#define LISTGATE_FILES_TEMPORARY_NAME_H

#include <string>
#include <string_view>

namespace listgate::files {

// A path in `folder` that no other temporary file of this process or of any
// other running process has; `purpose` (letters, digits, dots) says what it
// becomes, for whoever finds a leftover.
std::string TemporaryPath(const std::string& folder, std::string_view purpose);

// True for a file name (not a path) that TemporaryPath makes.
bool IsTemporaryName(std::string_view name);

// True for a temporary name whose process is gone: a killed run's leftover,
// which may go, in a folder that other runs of the tools may share (a
// running process's files stay, whatever they are for).
bool IsLeftOver(std::string_view name);

}  // namespace listgate::files

#endif  // LISTGATE_FILES_TEMPORARY_NAME_H
