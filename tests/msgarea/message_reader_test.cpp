// Reading message files from the disk: what is no regular file is never
// waited on nor read, and a read that comes up short says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "msgarea/message_reader.h"

namespace listgate::msgarea {
namespace {

// A short read left errno as it was: the reason read "cannot be read:
// Success", or the shorter bytes were taken for the whole message.
TEST(MessageReaderTest, AReadEndingBeforeTheSizeSaysHowFarItCame) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "0123456789", 10), 10);
  ::close(ends[1]);
  errno = 0;
  std::vector<std::uint8_t> bytes;
  std::string reason;
  EXPECT_FALSE(ReadExactly(ends[0], 190, bytes, reason));
  EXPECT_EQ(reason, "ended after 10 of the 190 bytes its size says");
  ::close(ends[0]);
}

}  // namespace
}  // namespace listgate::msgarea
