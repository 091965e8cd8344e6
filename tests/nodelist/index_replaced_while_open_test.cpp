// The module's open of the index shares delete: a nodelist compiler, or the
// sysop, may delete the index (or move it away) while a lookup has it open,
// and the lookup reads on from the file it opened. Without that sharing,
// Windows refuses the delete for as long as the file is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {
namespace {

TEST(IndexOpenForALookup, CanBeDeletedAndTheLookupReadsOn) {
  TempDir dir;
  const std::string index = dir.Write("NODEX.ndx", "old index bytes");
  platform::ReadOnlyFile open(index.c_str());
  ASSERT_TRUE(open.IsOpen());

  std::error_code error;
  EXPECT_TRUE(std::filesystem::remove(index, error)) << error.message();

  unsigned char bytes[3] = {};
  ASSERT_TRUE(open.ReadAt(0, bytes, sizeof bytes));
  EXPECT_EQ(std::string(bytes, bytes + sizeof bytes), "old");
}

}  // namespace
}  // namespace listgate::testing
