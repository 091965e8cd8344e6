// Which lists a compile reads. A nodelist is issued weekly as NAME.nnn (nnn
// the day of the year), and last week's often still lies beside this week's;
// day numbers start again at 001 in January. So the newest list of a family
// is told by the date in its first line, never by its file name, and two
// weeks of the same list are never read together.
#ifndef LISTGATE_COMPILER_LIST_CHOICE_H
#define LISTGATE_COMPILER_LIST_CHOICE_H

#include <string>
#include <string_view>
#include <vector>

#include "fidonet/nodelist_header.h"

namespace listgate::compiler {

struct ListInput {
  std::string path;
  fidonet::ListHeader header;  // what its first line says
};

struct PassedOver {
  std::string path;
  std::string reason;  // e.g. "an older issue of NODELIST (2026-12-25); read: .../NODELIST.001"
};

struct ListChoice {
  std::vector<ListInput> chosen;  // in the order given
  std::vector<PassedOver> passedOver;
};

// `names` are files, NAME.* patterns, or folders (a folder means
// FOLDER/<folderFamily>.*; an empty folderFamily refuses folders).
// NAME.* means the newest of the files NAME.nnn (case ignored, nnn three
// digits). Files of one family (same folder, same NAME, a three-digit
// extension) given one by one, as a shell expands an unquoted NAME.*, count
// as that pattern: only the newest is read, the others are passed over.
// Newest: the latest issue date in the first line; a list whose first line
// names no date counts as older than one that does, and between two such
// lists the higher day number in the file name wins.
// Throws CompileError when a pattern matches nothing or a folder cannot be read.
ListChoice ChooseLists(const std::vector<std::string>& names, std::string_view folderFamily);

// The header of the file at `path` (its first line only is read); empty when
// it cannot be read.
fidonet::ListHeader ReadListHeader(const std::string& path);

// The files NAME.ext in `folder` (NAME matched without regard to case)
// whose extension is three characters. Throws CompileError naming `what`
// when the folder cannot be read.
std::vector<std::string> FilesOfFamily(const std::string& folder, std::string_view family, const std::string& what);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_LIST_CHOICE_H
