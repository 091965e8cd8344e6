// The address comparator: order by zone, net, node, point as unsigned 16-bit
// numbers; a 6-byte key is the node itself; missing bytes count as 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "nodelist/index_search.h"
#include "tests/support/index_fixture.h"

namespace listgate::nodelist {
namespace {

using testing::Bytes;
using testing::NodeKey;
using testing::PointKey;

struct Case {
  const char* name;
  Bytes key;
  int keyLength;  // as the entry claims
  NodeAddress target;
  int expected;
};

int Compare(const Case& c) {
  // As the search hands it over: a 160-byte copy, the key, then a NUL.
  std::array<unsigned char, 160> copy{};
  std::copy(c.key.begin(), c.key.end(), copy.begin());
  return CompareAddressKey(copy.data(), &c.target, c.keyLength);
}

TEST(CompareAddressKey, OrdersByZoneNetNodePointWithoutWrapping) {
  const Case cases[] = {
      {"node key equals its node", NodeKey(2, 240, 5), 6, {2, 240, 5, 0}, 0},
      {"node key sorts below its points", NodeKey(2, 240, 5), 6, {2, 240, 5, 7}, -7},
      {"point key above the node", PointKey(2, 240, 5, 7), 8, {2, 240, 5, 0}, 7},
      {"point key equals its point", PointKey(2, 240, 5, 7), 8, {2, 240, 5, 7}, 0},
      {"zone alone decides", NodeKey(3, 1, 1), 6, {2, 65535, 65535, 0}, 1},
      {"zone difference does not wrap", NodeKey(65535, 0, 0), 6, {1, 0, 0, 0}, 65534},
      {"lowest against highest", NodeKey(0, 0, 0), 6, {65535, 0, 0, 0}, -65535},
      {"net after zone", NodeKey(2, 241, 0), 6, {2, 240, 9, 0}, 1},
      {"node after net", NodeKey(2, 240, 3), 6, {2, 240, 9, 0}, -6},
      {"point 65535 against 0", PointKey(2, 240, 5, 65535), 8, {2, 240, 5, 0}, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c), c.expected) << c.name;
}

TEST(CompareAddressKey, ShortAndLongKeysCountMissingBytesAsZeroAndIgnoreTheRest) {
  Bytes longKey = PointKey(2, 240, 5, 7);
  longKey.insert(longKey.end(), {0xFF, 0xFF, 0xFF});
  const Case cases[] = {
      {"empty key is 0:0/0.0", {}, 0, {0, 0, 0, 0}, 0},
      {"4-byte key has node 0", {2, 0, 240, 0}, 4, {2, 240, 0, 0}, 0},
      {"5-byte key has the node's high byte 0", {2, 0, 240, 0, 5}, 5, {2, 240, 5, 0}, 0},
      {"7-byte key has the point's high byte 0", {2, 0, 240, 0, 5, 0, 7}, 7, {2, 240, 5, 7}, 0},
      {"bytes past the claimed length are not read", {2, 0, 240, 0, 5, 0, 9, 9}, 6, {2, 240, 5, 0}, 0},
      {"bytes behind the eighth are not compared", longKey, 11, {2, 240, 5, 7}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Compare(c), c.expected) << c.name;
}

TEST(CompareAddressKey, ReadsNoMoreThanTheKeyItClaims) {
  // A 6-byte key in a 6-byte buffer: the sanitizers catch any look past it.
  const NodeAddress target{2, 240, 5, 3};
  Bytes key = NodeKey(2, 240, 5);
  EXPECT_EQ(CompareAddressKey(key.data(), &target, 6), -3);
  Bytes shortKey = {2, 0};
  EXPECT_EQ(CompareAddressKey(shortKey.data(), &target, 2), -240);
}

}  // namespace
}  // namespace listgate::nodelist
