// The numbers new messages of the area take.
//
// Tossers number a new message max+1, and CrashMail never exports one at or
// below its high-water mark: new messages go above every number taken and
// above the mark. When no number is left above the highest (a stray
// 4294967294.msg), they go into the free gaps above the mark instead: a
// tosser's scan looks at every file, so a message there is still sent, and a
// tosser numbering max+1 never takes a gap. Never 1 (the place of a
// high-water record), and never 4294967295: a tosser numbering max+1 after
// it would wrap to 0.
#ifndef LISTGATE_MSGAREA_MESSAGE_NUMBERS_H
#define LISTGATE_MSGAREA_MESSAGE_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace listgate::msgarea {

class MessageNumbers {
 public:
  static constexpr std::uint32_t kTop = 0xFFFFFFFEu;  // the highest number given

  // An empty area: numbers from 2 on.
  MessageNumbers() : MessageNumbers({}, 0) {}
  // `taken`: the numbers of every file of the area, in any order. `top` is
  // the highest number to give (tests make it small).
  MessageNumbers(std::vector<std::uint32_t> taken, std::uint32_t highWaterMark, std::uint32_t top = kTop);

  // The next number to try; nothing when none is left. A number once
  // answered is never answered again: it is taken now, by us or by somebody
  // else.
  std::optional<std::uint32_t> Next();

  // The highest number taken, by the area's files or by Next.
  std::uint32_t highest() const { return highest_; }
  // Whether the numbers above the highest ran out, and gaps are given.
  bool inGaps() const { return inGaps_; }

 private:
  std::vector<std::uint32_t> taken_;  // sorted, each once
  std::uint32_t top_;
  std::uint32_t highest_ = 1;
  std::uint64_t next_;        // above everything taken; 64 bits, so that passing the top never wraps
  std::uint64_t firstNext_;   // where next_ began: every number from it to the top is given once next_ passed the top
  std::uint64_t gap_;         // the next gap to look at, above the high-water mark and below firstNext_
  std::size_t above_ = 0;     // taken_[above_] is the first taken number not below gap_
  bool inGaps_ = false;
};

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_MESSAGE_NUMBERS_H
