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

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_FILES_H
