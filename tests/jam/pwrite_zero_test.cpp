// A pwrite that answers 0 made the base's writes ask again for ever: the
// run hung. It now fails as a full disk does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "jam/file_ops.h"
#include "tests/jam/pwrite_answering_zero.h"
#include "tests/support/temp_dir.h"

namespace listgate::jam {
namespace {

TEST(PwriteZeroTest, APwriteThatWritesNothingFailsTheWriteInsteadOfLoopingForEver) {
  testing::TempDir dir;
  const int fd = ::open((dir / "netmail.jdt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::uint8_t bytes[] = {'T', 'e', 'x', 't', '\r'};
  EXPECT_EQ(SystemFileOps().WriteAt(fd, 0, bytes), ENOSPC);
  EXPECT_EQ(PwriteCalls(), 1);
  ::close(fd);
}

}  // namespace
}  // namespace listgate::jam
