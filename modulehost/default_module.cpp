/*
 * Looks for the module relative to the running program, first in the installed layout and then in
 * the build tree, and answers a path even when neither holds it.
 */
#include "modulehost/default_module.h"

#include <filesystem>

#ifndef LISTGATE_MODULE_FROM_BINDIR
// A build may define its own path; it is joined to the program's directory.
#define LISTGATE_MODULE_FROM_BINDIR "../lib/listgate/liblistgate.so"
#endif

namespace listgate::modulehost {

std::string DefaultModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "liblistgate.so";
  const std::filesystem::path directory = program.parent_path();
  const std::filesystem::path installed = directory / LISTGATE_MODULE_FROM_BINDIR;
  // With an error code given, exists reports a failure as false instead of throwing. Normalizing
  // is purely textual: /usr/bin/../lib becomes /usr/lib.
  if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
  const std::filesystem::path buildTree = directory / "../feature/liblistgate.so";
  if (std::filesystem::exists(buildTree, error)) return buildTree.lexically_normal().string();
  return installed.lexically_normal().string();  // named in the error when missing
}

}  // namespace listgate::modulehost
