// Applying a nodediff (FTS-5000). A NODEDIFF turns last week's list into this
// week's: its first line is the old list's first line, then come commands,
// each on a line of its own: Cn copies the next n lines of the old list, Dn
// skips them, An adds the n lines that follow the command in the diff. The
// commands run over the whole old list, its first line included (a diff
// starts by deleting the old first line and adding the new one).
#ifndef LISTGATE_UPDATE_NODEDIFF_H
#define LISTGATE_UPDATE_NODEDIFF_H

#include <string>
#include <string_view>

namespace listgate::update {

struct DiffResult {
  bool applied = false;
  std::string list;   // the new list: CR LF after every line, a ^Z at the end
  std::string error;  // why the diff was refused ("line 7: ..."), when not applied
};

// Applies `diff` to `oldList` (both whole files; a ^Z ends each). Refuses a
// diff whose first line is not the old list's first line, an unknown command,
// a count that runs past the end of the old list or of the diff, and a diff
// that ends before the old list does. Nothing is checked of the result: its
// CRC is the caller's business.
DiffResult ApplyNodediff(std::string_view oldList, std::string_view diff);

}  // namespace listgate::update

#endif  // LISTGATE_UPDATE_NODEDIFF_H
