/*
 * The constructor sorts the taken numbers once, so that Next can count up to the top and then find
 * gaps with two cursors that only move forward.
 */
#include "msgarea/message_numbers.h"

#include <algorithm>

namespace listgate::msgarea {

MessageNumbers::MessageNumbers(std::vector<std::uint32_t> taken, std::uint32_t highWaterMark, std::uint32_t top)
    : taken_(std::move(taken)), top_(top) {
  std::sort(taken_.begin(), taken_.end());
  taken_.erase(std::unique(taken_.begin(), taken_.end()), taken_.end());
  if (!taken_.empty()) highest_ = std::max(highest_, taken_.back());
  // With 2, 3 and 6 taken, a mark of 3 and a top of 6, next_ starts at 7, past the top, so Next
  // gives 4, then 5, then nothing.
  const std::uint64_t floor = std::max<std::uint32_t>(highWaterMark, 1);
  next_ = firstNext_ = std::max<std::uint64_t>(highest_, floor) + 1;
  gap_ = floor + 1;
}

std::optional<std::uint32_t> MessageNumbers::Next() {
  if (next_ <= top_) {
    highest_ = static_cast<std::uint32_t>(next_);
    return static_cast<std::uint32_t>(next_++);
  }
  inGaps_ = true;
  for (; gap_ < firstNext_ && gap_ <= top_; ++gap_) {
    while (above_ < taken_.size() && taken_[above_] < gap_) ++above_;
    if (above_ == taken_.size() || taken_[above_] != gap_) return static_cast<std::uint32_t>(gap_++);
  }
  return std::nullopt;
}

}  // namespace listgate::msgarea
