/*
 * Walks the text line by line, keeps the lines that start with SOH, and closes with the fixed
 * left-out line.
 */
#include "modulehost/text_left_out.h"

namespace listgate::modulehost {

std::string TextLeftOut(std::string_view text) {
  std::string piece;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\r', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (end < text.size() && text[end] == '\n') ++end;  // the LF of a CR LF
    if (text[start] == '\x01') {
      for (const char c : text.substr(start, end - start)) piece += c == '\x01' ? '@' : c;
    }
    start = end;
  }
  // A control line that ended with the text gets a CR, so the closing line starts on its own.
  if (!piece.empty() && piece.back() != '\r' && piece.back() != '\n') piece += '\r';
  piece.append(kTextLeftOutLine);
  return piece;
}

}  // namespace listgate::modulehost
