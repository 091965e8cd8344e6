/*
 * Checks that a text such as 2:240/5.7@fidonet is read into a four-number address with a domain,
 * and that such an address is written out as text again. A table drives the reading side with
 * accepted and refused texts, while the writing side is compared with literal strings. Both
 * directions share the rule that point 0 and an empty domain stand for a part that is absent.
 */
#include "jam/jam_address.h"

#include <gtest/gtest.h>

namespace listgate::jam {
namespace {

// NodeAddress is packed: its fields are compared as values (+x), never bound
// to a reference that could be misaligned.
struct AddressCase {
  const char* text;
  bool parses;
  NodeAddress address;
  const char* domain;
};

TEST(JamAddressTest, Parse) {
  // Each number has to fit 16 bits: 65535 passes in all four places, 65536 is refused. Blanks
  // around the address are dropped, but a blank inside the domain refuses the text.
  const AddressCase cases[] = {
      {"2:240/5", true, {2, 240, 5, 0}, ""},
      {"2:240/5.7", true, {2, 240, 5, 7}, ""},
      {"2:240/5.7@fidonet", true, {2, 240, 5, 7}, "fidonet"},
      {"2:240/5@fidonet", true, {2, 240, 5, 0}, "fidonet"},
      {" 2:240/5 ", true, {2, 240, 5, 0}, ""},
      {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}, ""},
      {"0:0/0", true, {0, 0, 0, 0}, ""},
      {"2:240/65536", false, {}, ""},
      {"2:240/5.", false, {}, ""},
      {"2:240/5@", false, {}, ""},
      {"2:240/5@fido net", false, {}, ""},
      {"240/5", false, {}, ""},
      {"2:240", false, {}, ""},
      {"2/240:5", false, {}, ""},
      {"2:240/5x", false, {}, ""},
      {"2:-1/5", false, {}, ""},
      {"", false, {}, ""},
  };
  for (const AddressCase& c : cases) {
    const auto parsed = ParseJamAddress(c.text);
    // ASSERT ends the test at the first wrong verdict, so a parse that fails unexpectedly is never
    // dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.parses) << '"' << c.text << '"';
    if (!parsed) continue;
    EXPECT_EQ(+parsed->address.zone, +c.address.zone) << c.text;
    EXPECT_EQ(+parsed->address.net, +c.address.net) << c.text;
    EXPECT_EQ(+parsed->address.node, +c.address.node) << c.text;
    EXPECT_EQ(+parsed->address.point, +c.address.point) << c.text;
    EXPECT_EQ(parsed->domain, c.domain) << c.text;
  }
}

TEST(JamAddressTest, FormatLeavesOutPointZeroAndAnUnknownDomain) {
  EXPECT_EQ(FormatJamAddress({2, 240, 5, 0}), "2:240/5");
  EXPECT_EQ(FormatJamAddress({2, 240, 5, 7}), "2:240/5.7");
  EXPECT_EQ(FormatJamAddress({2, 240, 5, 7}, "fidonet"), "2:240/5.7@fidonet");
  EXPECT_EQ(FormatJamAddress({2, 240, 5, 0}, "fidonet"), "2:240/5@fidonet");
}

}  // namespace
}  // namespace listgate::jam
