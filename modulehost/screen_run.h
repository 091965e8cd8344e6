// One screen run: the module's entry points called in their order over a
// snapshot of the netmail area, and the Host acting on each answer.
#ifndef LISTGATE_MODULEHOST_SCREEN_RUN_H
#define LISTGATE_MODULEHOST_SCREEN_RUN_H

#include <stdexcept>
#include <string>
#include <vector>

#include "modulehost/host_config.h"
#include "modulehost/log_file.h"
#include "host/feature_module.h"
#include "files/file_system.h"

namespace listgate::modulehost {

// A fault found before any message was touched (a configuration line the
// module does not take, an area that cannot be locked or read).
struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One row of the dry-run table.
struct DryRunRow {
  std::string message;   // "12.msg"
  std::string from, to;  // name and address
  std::string origVerdict, destVerdict;  // "listed", "UNLISTED" or "-"
  std::string outcome;   // what would happen
};

struct ScreenSummary {
  int screened = 0;        // handed to the module
  int seenBefore = 0;      // screened by an earlier run, skipped
  int notices = 0;         // stored (dry run: would be)
  int deleted = 0;
  int rewritten = 0;
  int damaged = 0;         // files that hold no message, left as they are
  int failed = 0;          // messages left as they were because an action failed
  std::vector<DryRunRow> rows;
};

struct ScreenOptions {
  bool dryRun = false;
};

// Runs FEATUREINIT, FEATURECONFIG for the module's lines, FEATURENETMSG per
// message, FEATURETERM. Throws RunError for a fault found before screening.
ScreenSummary RunScreen(const HostConfig& config, FeatureModule& module, files::FileSystem& files, LogFile& log,
                        const ScreenOptions& options);

// "6 screened, 2 notices, ..." for the console.
std::string SummaryLine(const ScreenSummary& summary, bool dryRun);

// The dry-run table, one line per message, columns aligned.
std::string DryRunTable(const std::vector<DryRunRow>& rows);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_SCREEN_RUN_H
