// The table a dry run prints: one row per message screened.
#ifndef LISTGATE_MODULEHOST_DRY_RUN_TABLE_H
#define LISTGATE_MODULEHOST_DRY_RUN_TABLE_H

#include <string>
#include <vector>

namespace listgate::modulehost {

struct DryRunRow {
  std::string message;                   // "12.msg"
  std::string from, to;                  // name and address
  std::string origVerdict, destVerdict;  // "listed", "UNLISTED" or "-"
  std::string outcome;                   // what would happen
};

// The rows under a heading, columns aligned, one line each.
std::string DryRunTable(const std::vector<DryRunRow>& rows);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_DRY_RUN_TABLE_H
