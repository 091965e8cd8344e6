// A feature module loaded with dlopen, its seven entry points looked up by name.
#ifndef LISTGATE_LISTGATE_MODULE_LOADER_H
#define LISTGATE_LISTGATE_MODULE_LOADER_H

#include <stdexcept>
#include <string>

#include "host/entry_points.h"

namespace listgate::command {

struct ModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  void* handle_ = nullptr;
};

// The module that belongs to this program, found from the program's own
// location: beside an installed copy (<bin>/../lib/listgate/liblistgate.so)
// or in the build tree (<build>/listgate/../feature/liblistgate.so).
std::string DefaultModulePath();

}  // namespace listgate::command

#endif  // LISTGATE_LISTGATE_MODULE_LOADER_H
