// The counts of one screen run and the line that reports them.
#ifndef LISTGATE_MODULEHOST_SCREEN_SUMMARY_H
#define LISTGATE_MODULEHOST_SCREEN_SUMMARY_H

#include <string>
#include <vector>

#include "modulehost/dry_run_table.h"

namespace listgate::modulehost {

struct ScreenSummary {
  int screened = 0;        // handed to the module
  int seenBefore = 0;      // screened by an earlier run, skipped
  int passedAlready = 0;   // marked Sent (and Orphan, or not for us): gone or screened, skipped
  int notices = 0;         // stored (dry run: would be)
  int deleted = 0;
  int rewritten = 0;
  int damaged = 0;         // files that hold no message, left as they are
  int failed = 0;          // messages left as they were because an action failed, changes an earlier
                           // run began still unfinished, a record or a final sync that failed
  std::vector<DryRunRow> rows;  // dry run only
};

// "6 screened, 2 notices, ..." for the console and the log.
std::string SummaryLine(const ScreenSummary& summary, bool dryRun);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_SCREEN_SUMMARY_H
