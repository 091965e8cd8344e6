// Addresses as text: the forms sysops and lists write, and what is refused.
#include <gtest/gtest.h>

#include "fidonet/address.h"
#include "tests/support/record_values.h"

namespace listgate::fidonet {
namespace {

using testing::FullAddress;

// A missing zone reads as 0, so hasZone is what tells 240/5 from an address written with zone 0,
// such as 0:0/0. Leading zeros do not change a number, and a domain is kept apart from the numeric
// address.
TEST(AddressTest, ReadsEveryWrittenForm) {
  struct Case {
    const char* text;
    NodeAddress address;
    bool hasZone;
    const char* domain;
  };
  const Case cases[] = {
      {"2:240/5", {2, 240, 5, 0}, true, ""},
      {"2:240/5.7", {2, 240, 5, 7}, true, ""},
      {"2:240/5.7@fidonet", {2, 240, 5, 7}, true, "fidonet"},
      {"240/5", {0, 240, 5, 0}, false, ""},
      {"0:0/0", {0, 0, 0, 0}, true, ""},
      {"65535:65535/65535.65535", {65535, 65535, 65535, 65535}, true, ""},
      {"02:0240/005", {2, 240, 5, 0}, true, ""},
  };
  for (const Case& c : cases) {
    const auto parts = ReadAddressParts(c.text);
    // Stops the test on a failed read, because the lines below dereference the result.
    ASSERT_TRUE(parts.has_value()) << c.text;
    EXPECT_EQ(FullAddress(parts->address), FullAddress(c.address)) << c.text;
    EXPECT_EQ(parts->hasZone, c.hasZone) << c.text;
    EXPECT_EQ(parts->domain, c.domain) << c.text;
  }
}

// Each text breaks one rule: a part missing or empty, separators swapped, a number above 65535, a
// sign, a space, or characters left over at the end. Nothing is trimmed or read in part.
TEST(AddressTest, RefusesWhatIsNoAddress) {
  for (const char* bad : {"", "2:240", "2/240:5", "2:240/5.", "2:240/65536", ":240/5", "2:240/5x", "2:/5",
                          "2:240/", "-2:240/5", "2:240/5.7.1", " 2:240/5", "2:240/ 5"}) {
    EXPECT_FALSE(ReadAddressParts(bad).has_value()) << bad;
  }
  EXPECT_FALSE(ParseAddress("240/5").has_value());  // a whole address names its zone
}

// Point 0 means the node itself and is not written. NodeText drops the point in any case, and a
// domain that was read does not come back in the text.
TEST(AddressTest, TextShowsThePointOnlyWhenThereIsOne) {
  EXPECT_EQ(AddressText(NodeAddress{2, 240, 5, 0}), "2:240/5");
  EXPECT_EQ(AddressText(NodeAddress{2, 240, 5, 7}), "2:240/5.7");
  EXPECT_EQ(NodeText(NodeAddress{2, 240, 5, 7}), "2:240/5");
  EXPECT_EQ(AddressText(NodeAddress{65535, 65535, 65535, 65535}), "65535:65535/65535.65535");
  EXPECT_EQ(AddressText(ParseAddress("2:240/5.7@fidonet").value()), "2:240/5.7");
}

}  // namespace
}  // namespace listgate::fidonet
