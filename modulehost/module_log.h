// The module's log lines, routed into the Host's log. The module's log
// function is a plain C function without a context argument, so the route is
// process-wide: one run at a time holds it.
#ifndef LISTGATE_MODULEHOST_MODULE_LOG_H
#define LISTGATE_MODULEHOST_MODULE_LOG_H

#include <cstdint>
#include <string>
#include <string_view>

#include "modulehost/log_file.h"

namespace listgate::modulehost {

// What the Host makes of a module's line: the same text, with the mark our log
// gives it. In our log "!" is what needs the sysop, so the module's routine
// lines lose their "!": the run's counts ("!Remapped: 1 Bounced: 2") become a
// "+" summary, a readdressing ("!Remapped crash mail from ...") a "*" line like
// the Host's own line for a message with an unlisted end, and the per-address
// lines ("@listed ...", "@UNLISTED ...", "@exempt ...", where "@" would mean
// "show it like !" to other tools) ":" detail. Every other line keeps its mark.
std::string HostLine(std::string_view moduleLine);

// While it lives, the module's lines go to `log`, marked by HostLine;
// afterwards they are dropped.
class ModuleLogRoute {
 public:
  explicit ModuleLogRoute(LogFile& log);
  ~ModuleLogRoute();
  ModuleLogRoute(const ModuleLogRoute&) = delete;
  ModuleLogRoute& operator=(const ModuleLogRoute&) = delete;

  // The function to hand the module in its InitBlock.
  static std::int32_t Line(const char* line);

  // The text (without its mark) of the module's last line since Forget(), or
  // "" when it wrote none: why the module refused a configuration line.
  void Forget();
  std::string LastText() const;
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_MODULE_LOG_H
