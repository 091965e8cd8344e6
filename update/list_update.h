// Bringing one weekly list up to date: the newest list on the disk (by the
// date in its first line), then a full list that arrived since, or the
// nodediffs that lead from it to the newest issue, applied in order and each
// result checked against the CRC in its first line. Nothing is written here
// until the whole chain is good; the caller writes the result and compiles.
#ifndef LISTGATE_UPDATE_LIST_UPDATE_H
#define LISTGATE_UPDATE_LIST_UPDATE_H

#include <optional>
#include <string>
#include <vector>

#include "fidonet/nodelist_header.h"

namespace listgate::update {

// One list and its diffs: FOLDER/NODELIST.nnn with NODEDIFF.nnn, or a
// pointlist with its own diff.
struct ListFamily {
  std::string folder;    // where the list lies and the new one is written
  std::string listName;  // "NODELIST"
  std::string diffName;  // "NODEDIFF"
};

// The step that failed; the command's exit status tells them apart.
enum class UpdateStep { kFindList, kUnpack, kDiff, kCrc, kWrite, kCompile };

struct UpdateFailure {
  UpdateStep step;
  std::string message;  // names the file and the reason
};

struct PreparedList {
  std::string startPath;  // the newest list on the disk at the start ("" when none)
  std::optional<fidonet::CalendarDate> startDate;
  std::vector<std::string> steps;  // what was taken, in order, for the report
  std::string newName;  // the path the new list is to be written under; "" when the list was up to date
  std::string newList;  // its content
  std::optional<fidonet::CalendarDate> newDate;
  std::optional<UpdateFailure> failure;
  // The list to compile: the new one once written, or the one on the disk.
  const std::string& ListToCompile() const { return newName.empty() ? startPath : newName; }
};

// Looks in family.folder and in `arrivals` (where diffs and full lists arrive)
// for the family's lists (NAME.nnn, and archives NAME.Xnn) and diffs, and
// works out the newest list. Reads only.
PreparedList PrepareUpdate(const ListFamily& family, const std::vector<std::string>& arrivals);

// Writes prepared.newList under prepared.newName whole or not at all (a
// temporary name, synced, renamed, the folder synced). Nothing to do when
// the list was up to date.
std::optional<UpdateFailure> WriteUpdatedList(const PreparedList& prepared);

}  // namespace listgate::update

#endif  // LISTGATE_UPDATE_LIST_UPDATE_H
