// Where the listgate command finds its feature module.
#ifndef LISTGATE_LISTGATE_MODULE_LOADER_H
#define LISTGATE_LISTGATE_MODULE_LOADER_H

#include <string>

#include "host/feature_module.h"

namespace listgate::command {

using listgate::FeatureModule;
using listgate::ModuleError;

// The module that belongs to this program, found from the program's own
// location: beside an installed copy (<bin>/../lib/listgate/liblistgate.so)
// or in the build tree (<build>/listgate/../feature/liblistgate.so).
std::string DefaultModulePath();

}  // namespace listgate::command

#endif  // LISTGATE_LISTGATE_MODULE_LOADER_H
