// The module's log lines, routed into the Host's log. The module's log
// function is a plain C function without a context argument, so the route is
// process-wide: one run at a time holds it.
#ifndef LISTGATE_MODULEHOST_MODULE_LOG_H
#define LISTGATE_MODULEHOST_MODULE_LOG_H

#include <cstdint>

#include "modulehost/log_file.h"

namespace listgate::modulehost {

// While it lives, the module's lines go to `log`; afterwards they are dropped.
class ModuleLogRoute {
 public:
  explicit ModuleLogRoute(LogFile& log);
  ~ModuleLogRoute();
  ModuleLogRoute(const ModuleLogRoute&) = delete;
  ModuleLogRoute& operator=(const ModuleLogRoute&) = delete;

  // The function to hand the module in its InitBlock.
  static std::int32_t Line(const char* line);
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_MODULE_LOG_H
