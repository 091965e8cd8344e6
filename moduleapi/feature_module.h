// A feature module loaded as the system loads libraries (dlopen on Linux,
// LoadLibraryA on Windows), its seven entry points looked up by name. Used by
// every Host of ours: the listgate command and the tests. One source file per
// kind of system implements it (feature_module_posix.cpp,
// feature_module_windows.cpp); moduleapi/CMakeLists.txt picks one.
#ifndef LISTGATE_MODULEAPI_FEATURE_MODULE_H
#define LISTGATE_MODULEAPI_FEATURE_MODULE_H

#include <stdexcept>
#include <string>

#include "moduleapi/entry_points.h"

namespace listgate {

struct ModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One load of a module; unloaded when the object goes away, so the next load
// starts with the module's state fresh.
class FeatureModule {
 public:
  // Loads the library and finds every entry point; throws ModuleError.
  explicit FeatureModule(const std::string& path);
  ~FeatureModule();
  FeatureModule(const FeatureModule&) = delete;
  FeatureModule& operator=(const FeatureModule&) = delete;

  const std::string& path() const { return path_; }

  FeatureInitFunction init = nullptr;
  FeatureConfigFunction config = nullptr;
  FeatureNetmailFunction netmail = nullptr;
  FeatureTossFunction toss = nullptr;
  FeatureScanFunction scan = nullptr;
  FeatureTermFunction term = nullptr;
  Feature32BitFunction bit32 = nullptr;

 private:
  std::string path_;
  void* handle_ = nullptr;  // what dlopen or LoadLibraryA answered
};

}  // namespace listgate

#endif  // LISTGATE_MODULEAPI_FEATURE_MODULE_H
