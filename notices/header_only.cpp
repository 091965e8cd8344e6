#include "notices/header_only.h"

#include <cstring>
#include <new>

namespace listgate {
namespace {
constexpr char kSoh = '\x01';
}  // namespace

// As the built-in explanations: the English text fills 39 columns, a bar
// stands in column 40.
extern const char kTextLeftOutLine[] = "The text of this message was left out. | Der Text dieser Nachricht wurde weggelassen.\r";

bool TextLeftOut(const char* text, std::size_t length, std::unique_ptr<char[]>& piece, std::uint32_t& pieceLength) {
  const std::size_t lineLength = sizeof kTextLeftOutLine - 1;
  // Every control line at most, a CR after the last one, and the line.
  piece.reset(new (std::nothrow) char[length + 1 + lineLength]);
  if (!piece) return false;

  std::size_t out = 0;
  bool lineStart = true;
  for (std::size_t i = 0; i < length; ++i) {
    if (lineStart && text[i] == kSoh) {
      // The control line up to and with its CR (and the LF of a CR LF).
      std::size_t end = i;
      while (end < length && text[end] != '\r') ++end;
      if (end < length) ++end;
      if (end < length && text[end] == '\n') ++end;
      std::memcpy(piece.get() + out, text + i, end - i);
      for (std::size_t k = out; k < out + (end - i); ++k) {
        if (piece[k] == kSoh) piece[k] = '@';
      }
      out += end - i;
      i = end - 1;
      lineStart = true;
      continue;
    }
    lineStart = text[i] == '\r' || text[i] == '\n';
  }
  if (out > 0 && piece[out - 1] != '\r' && piece[out - 1] != '\n') piece[out++] = '\r';
  std::memcpy(piece.get() + out, kTextLeftOutLine, lineLength);
  pieceLength = static_cast<std::uint32_t>(out + lineLength);
  return true;
}

}  // namespace listgate
