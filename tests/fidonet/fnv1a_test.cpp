// FNV-1a: the published values, and texts hashed side by side hash as they
// do one at a time, whatever their lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fidonet/fnv1a.h"

namespace listgate::fidonet {
namespace {

TEST(Fnv1aTest, PublishedValues) {
  EXPECT_EQ(Fnv1a64(""), 0xCBF29CE484222325ull);
  EXPECT_EQ(Fnv1a64("a"), 0xAF63DC4C8601EC8Cull);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171F73967E8ull);
}

TEST(Fnv1aTest, TextsHashedSideBySideHashAsEachAlone) {
  // Counts around the groups of four, lengths unequal (the shortest ends the
  // common part) and empty, bytes above 0x7F.
  const std::vector<std::string> pool = {"", "a", "foobar", std::string(300, '\xE9'), "\x01MSGID: 2:240/1 1\r",
                                         std::string(1, '\0'), "the quick brown fox", std::string(64, 'z'), "b"};
  for (std::size_t count = 0; count <= pool.size(); ++count) {
    std::vector<std::string_view> texts(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<std::uint64_t> hashes(count);
    Fnv1a64Each(texts, hashes);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(hashes[i], Fnv1a64(texts[i])) << count << ", text " << i;
  }
}

}  // namespace
}  // namespace listgate::fidonet
