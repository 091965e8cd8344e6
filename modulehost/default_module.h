// Where the listgate command finds the feature module installed with it.
#ifndef LISTGATE_MODULEHOST_DEFAULT_MODULE_H
#define LISTGATE_MODULEHOST_DEFAULT_MODULE_H

#include <string>

namespace listgate::modulehost {

// The module that belongs to this program, found from the program's own
// location: beside an installed copy (<bin>/../lib/listgate/liblistgate.so)
// or in the build tree (<build>/listgate/../feature/liblistgate.so).
std::string DefaultModulePath();

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_DEFAULT_MODULE_H
