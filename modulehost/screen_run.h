// One screen run: the module's entry points called in their order over a
// snapshot of a netmail area, and the Host acting on each answer.
#ifndef LISTGATE_MODULEHOST_SCREEN_RUN_H
#define LISTGATE_MODULEHOST_SCREEN_RUN_H

#include <stdexcept>

#include "moduleapi/feature_module.h"
#include "modulehost/area.h"
#include "modulehost/host_config.h"
#include "modulehost/log_file.h"
#include "modulehost/screen_summary.h"

namespace listgate::modulehost {

// A fault found before any message was touched (a configuration line the
// module does not take, an area that cannot be taken or read).
struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScreenOptions {
  bool dryRun = false;
  bool verbose = false;  // the module's own output on standard output too, not only in the log
};

// Runs FEATUREINIT, FEATURECONFIG for the module's lines, FEATURENETMSG per
// message, FEATURETERM, over `area`. FEATURETERM is called on every way out
// once FEATUREINIT was. Throws RunError for a fault found before screening.
ScreenSummary RunScreen(const HostConfig& config, FeatureModule& module, Area& area, LogFile& log,
                        const ScreenOptions& options);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_SCREEN_RUN_H
