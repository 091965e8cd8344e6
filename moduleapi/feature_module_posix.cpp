// The module loader on POSIX systems (Linux): dlopen and dlsym.
#include "moduleapi/feature_module.h"

#include <dlfcn.h>

#include <string_view>

namespace listgate {
namespace {

template <typename Function>
Function Find(void* handle, std::string_view name, const std::string& path) {
  // The view carries no promise of a closing NUL, so a temporary string supplies one for the
  // length of the call.
  void* symbol = ::dlsym(handle, std::string(name).c_str());
  if (symbol == nullptr) throw ModuleError(path + ": no entry point " + std::string(name));
  // dlsym hands functions out as object pointers; POSIX guarantees the round trip.
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

FeatureModule::FeatureModule(const std::string& path) : path_(path) {
  // RTLD_NOW makes an unresolved function fail here rather than in the middle of a later call;
  // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded later.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    throw ModuleError("cannot load the module " + path + ": " + (reason ? reason : "unknown reason"));
  }
  // A constructor that throws never gets its destructor run, so a missing entry point must close
  // the handle here.
  try {
    // The cast checks nothing: each index must stay paired with its function type.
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

// Pointers copied out of init to bit32 must not be called after this.
FeatureModule::~FeatureModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

}  // namespace listgate
