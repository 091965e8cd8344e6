// A stranger's name or subject as a message of ours shows it. A From or
// Subject may hold CR and SOH ("Evil\r\x01INTL 1:1/1 2:2/2"): placed as it
// stands in a notice's header, or in a JAM subfield that a tool later writes
// out as a line, it would start a control line of ours. Every control
// character is shown as "@" instead, as the SOH of a quoted control line is;
// ordinary names, 8-bit characters included, pass byte for byte.
#ifndef LISTGATE_FIDONET_SHOWN_TEXT_H
#define LISTGATE_FIDONET_SHOWN_TEXT_H

#include <string>
#include <string_view>

namespace listgate::fidonet {

constexpr bool IsControlCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The text with every byte below 0x20 and DEL (0x7F) replaced by "@".
inline std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (IsControlCharacter(c)) c = '@';
  }
  return shown;
}

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_SHOWN_TEXT_H
