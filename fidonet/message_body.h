// The body of a netmail text: what its writer wrote, without what tools add
// or change on the way. Control lines (those that begin with SOH: Via lines a
// scan appends, a TOPT line a readdress removes) are left out, and LF is
// ignored, as lines end with CR. What remains no tosser changes, so it may
// tell apart two messages whose header fields are alike.
#ifndef LISTGATE_FIDONET_MESSAGE_BODY_H
#define LISTGATE_FIDONET_MESSAGE_BODY_H

#include <cstdint>
#include <string_view>

#include "fidonet/fnv1a.h"

namespace listgate::fidonet {

// Hashes the body of `text` (up to its end; the caller cuts it at its NUL)
// on from `hash`: every byte but LF of each line that is no control line,
// its CR included.
constexpr std::uint64_t MixBody(std::string_view text, std::uint64_t hash) {
  bool lineStart = true, control = false;
  for (const char c : text) {
    if (c == '\n') continue;  // ignored, wherever it stands
    if (lineStart) control = c == '\x01';
    lineStart = c == '\r';
    if (!control) hash = Fnv1a64(std::string_view(&c, 1), hash);
  }
  return hash;
}

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_MESSAGE_BODY_H
