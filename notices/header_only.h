// HeaderOnly: what a notice carries in place of the message's text. The
// original's header lines are in the explanation already; of its text only
// the control lines stay (each line that begins with SOH, the SOH shown as
// "@" as everywhere in a notice), followed by one line saying that the text
// was left out.
#ifndef LISTGATE_NOTICES_HEADER_ONLY_H
#define LISTGATE_NOTICES_HEADER_ONLY_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace listgate {

// The line that stands for the text, English and German side by side.
extern const char kTextLeftOutLine[];

// Builds the piece from the first `length` bytes of the message's text
// (before any SOH of it is made visible). False when memory runs short.
bool TextLeftOut(const char* text, std::size_t length, std::unique_ptr<char[]>& piece, std::uint32_t& pieceLength);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_HEADER_ONLY_H
