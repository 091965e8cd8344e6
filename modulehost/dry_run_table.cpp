/*
 * Lays out the rows as text in two passes, one to find the widest cell of each column and one to
 * pad to it.
 */
#include "modulehost/dry_run_table.h"

#include <algorithm>

namespace listgate::modulehost {

std::string DryRunTable(const std::vector<DryRunRow>& rows) {
  // The heading is a line like the others, so it counts for the widths and gives the column count
  // even without rows.
  std::vector<std::vector<std::string>> cells = {{"Msg", "From", "Orig", "To", "Dest", "Would"}};
  for (const DryRunRow& row : rows) {
    cells.push_back({row.message, row.from, row.origVerdict, row.to, row.destVerdict, row.outcome});
  }
  std::vector<std::size_t> widths(cells[0].size(), 0);
  for (const auto& line : cells) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  std::string table;
  for (const auto& line : cells) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      text += line[i];
      // "Msg" above "12.msg" gets 6 - 3 + 2 = 5 blanks. The last column gets none, so no line is
      // padded at its end.
      if (i + 1 < line.size()) text += std::string(widths[i] - line[i].size() + 2, ' ');
    }
    table += text + "\n";
  }
  return table;
}

}  // namespace listgate::modulehost
