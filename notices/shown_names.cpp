/*
 * Replaces control characters with "@" in a copy of a message header, so the caller's header stays
 * unchanged.
 */
#include "notices/shown_names.h"

#include <cstddef>

namespace listgate {
namespace {

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up would compare as negative and count as controls.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

template <std::size_t N>
void ShowControls(char (&field)[N]) {
  for (std::size_t i = 0; i < N && field[i] != '\0'; ++i) {
    if (IsControl(field[i])) field[i] = '@';
  }
}

}  // namespace

MessageHeader WithNamesShown(const MessageHeader& message) {
  MessageHeader shown = message;
  ShowControls(shown.from);
  ShowControls(shown.to);
  ShowControls(shown.subject);
  return shown;
}

}  // namespace listgate
