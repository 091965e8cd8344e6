// The names of the files of a JAM base: the one place that builds them.
//
// A base is named by its path without extension; its files carry the lower
// case extensions Linux tools use.
#ifndef LISTGATE_JAM_JAM_FILES_H
#define LISTGATE_JAM_JAM_FILES_H

#include <string>

namespace listgate::jam {

inline std::string HeaderFileName(const std::string& base) { return base + ".jhr"; }
inline std::string TextFileName(const std::string& base) { return base + ".jdt"; }
inline std::string IndexFileName(const std::string& base) { return base + ".jdx"; }
inline std::string LastReadFileName(const std::string& base) { return base + ".jlr"; }

// Where a new base's header block is written before it takes its name, so
// that a .jhr is never seen half made. `pid` keeps two creators apart.
inline std::string NewHeaderFileName(const std::string& base, long pid) {
  return base + ".jhr.new-" + std::to_string(pid);
}

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_FILES_H
