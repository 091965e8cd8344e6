// ASCII text as FidoNet tools compare it: keywords, nodelist flags and file
// names match without regard to the case of the letters A-Z, and no other
// byte is folded (the texts are 8-bit, in whatever character set the sysop's
// tools use, so a locale's idea of case does not apply).
#ifndef LISTGATE_FIDONET_ASCII_H
#define LISTGATE_FIDONET_ASCII_H

#include <cstddef>
#include <string_view>

namespace listgate::fidonet {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole texts equal, letters A-Z compared without regard to case.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_ASCII_H
