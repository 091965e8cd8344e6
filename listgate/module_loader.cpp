/*
 * Loads the feature module as a shared library, resolves its seven entry points into typed
 * function pointers, and works out where the module lies when no path is given. A FeatureModule
 * owns the library handle: the pointers are valid only while the object lives, and its destructor
 * unloads the library.
 */
#include "listgate/module_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#ifndef LISTGATE_MODULE_FROM_BINDIR
#define LISTGATE_MODULE_FROM_BINDIR "../lib/listgate/liblistgate.so"
#endif

namespace listgate::command {
namespace {

template <typename Function>
Function Find(void* handle, std::string_view name, const std::string& path) {
  void* symbol = ::dlsym(handle, std::string(name).c_str());
  if (symbol == nullptr) throw ModuleError(path + ": no entry point " + std::string(name));
  // dlsym hands functions out as object pointers; POSIX guarantees the round trip.
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

FeatureModule::FeatureModule(const std::string& path) : path_(path) {
  // RTLD_NOW makes a module with unresolved functions fail here instead of in the middle of a run;
  // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    throw ModuleError("cannot load the module " + path + ": " + (reason ? reason : "unknown reason"));
  }
  // The destructor does not run for an object whose constructor throws, so a missing entry point
  // must close the handle here. The index of each name has to match the function type it is cast
  // to.
  try {
    init = Find<FeatureInitFunction>(handle_, kEntryPointNames[0], path);
    config = Find<FeatureConfigFunction>(handle_, kEntryPointNames[1], path);
    netmail = Find<FeatureNetmailFunction>(handle_, kEntryPointNames[2], path);
    toss = Find<FeatureTossFunction>(handle_, kEntryPointNames[3], path);
    scan = Find<FeatureScanFunction>(handle_, kEntryPointNames[4], path);
    term = Find<FeatureTermFunction>(handle_, kEntryPointNames[5], path);
    bit32 = Find<Feature32BitFunction>(handle_, kEntryPointNames[6], path);
  } catch (...) {
    ::dlclose(handle_);
    throw;
  }
}

FeatureModule::~FeatureModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

std::string DefaultModulePath() {
  // The link leads to the program file itself, so a symlink to listgate in another folder still
  // finds the module.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "liblistgate.so";
  const std::filesystem::path directory = program.parent_path();
  const std::filesystem::path installed = directory / LISTGATE_MODULE_FROM_BINDIR;
  if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
  const std::filesystem::path buildTree = directory / "../feature/liblistgate.so";
  if (std::filesystem::exists(buildTree, error)) return buildTree.lexically_normal().string();
  return installed.lexically_normal().string();  // named in the error when missing
}

}  // namespace listgate::command
