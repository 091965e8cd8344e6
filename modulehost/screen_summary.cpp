/*
 * Builds the one-line report of a screen run from its counters; the fixed counts appear even when
 * zero, the extras only when they apply.
 */
#include "modulehost/screen_summary.h"

namespace listgate::modulehost {

std::string SummaryLine(const ScreenSummary& s, bool dryRun) {
  std::string line = std::to_string(s.screened) + " screened, " + std::to_string(s.notices) + " notices, " +
                     std::to_string(s.deleted) + " deleted, " + std::to_string(s.rewritten) + " rewritten, " +
                     std::to_string(s.seenBefore) + " screened before, " + std::to_string(s.damaged) +
                     " damaged, " + std::to_string(s.failed) + " failed";
  // Added only above zero: with 2, the line ends in ", 2 sent already".
  if (s.passedAlready > 0) line += ", " + std::to_string(s.passedAlready) + " sent already";
  if (dryRun) line += " (dry run: nothing changed)";
  return line;
}

}  // namespace listgate::modulehost
