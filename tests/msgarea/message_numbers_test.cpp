// The numbers new messages take: above everything, and into the gaps above
// the high-water mark once nothing is left above.
#include <gtest/gtest.h>

#include "msgarea/message_numbers.h"

namespace listgate::msgarea {
namespace {

// The numbers Next gives, up to `count` of them; 0 where it gave none.
std::vector<std::uint32_t> Given(MessageNumbers numbers, std::size_t count) {
  std::vector<std::uint32_t> given;
  for (std::size_t i = 0; i < count; ++i) given.push_back(numbers.Next().value_or(0));
  return given;
}

// A stray 4294967294.msg used up the numbers: every notice failed with "No
// space left on device". Gaps are free, but a number at or below the
// high-water mark is never exported by CrashMail.
TEST(MessageNumbersTest, WhenTheTopIsReachedNumbersGoIntoGapsAboveTheHighWaterMark) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> taken;
    std::uint32_t mark;
    std::uint32_t top;
    std::vector<std::uint32_t> given;
  };
  const Case cases[] = {
      {"above the highest", {2, 3, 7}, 0, 100, {8, 9, 10}},
      {"above the mark", {2, 3}, 50, 100, {51, 52, 53}},
      {"never 1", {}, 0, 3, {2, 3, 0}},
      {"into the gaps at the top", {2, 3, 5, 9}, 0, 9, {4, 6, 7, 8, 0}},
      {"up to the top, then the gaps", {2, 5}, 0, 7, {6, 7, 3, 4, 0}},
      {"gaps only above the mark", {2, 4, 9}, 5, 9, {6, 7, 8, 0}},
      {"a stray beyond the top", {2, 12}, 0, 9, {3, 4, 5, 6, 7, 8, 9, 0}},
      {"the real top", {4294967294u}, 0, MessageNumbers::kTop, {2, 3}},
      {"never 4294967295", {4294967293u}, 0, MessageNumbers::kTop, {4294967294u, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Given(MessageNumbers(c.taken, c.mark, c.top), c.given.size()), c.given) << c.name;
  }
}

}  // namespace
}  // namespace listgate::msgarea
