// Numbers as text: bounds from both sides, and nothing but digits.
#include <gtest/gtest.h>

#include <limits>

#include "fidonet/numbers.h"

namespace listgate::fidonet {
namespace {

TEST(NumbersTest, DecimalWithinItsMaximum) {
  struct Case {
    const char* text;
    std::uint64_t maximum;
    std::optional<std::uint64_t> value;
  };
  constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"0", 9, 0},
      {"9", 9, 9},
      {"10", 9, std::nullopt},
      {"65535", 65535, 65535},
      {"65536", 65535, std::nullopt},
      {"000065535", 65535, 65535},
      {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"4294967296", 0xFFFFFFFFu, std::nullopt},
      {"18446744073709551615", kMax64, kMax64},
      {"18446744073709551616", kMax64, std::nullopt},
      {"99999999999999999999999", kMax64, std::nullopt},
      {"", 9, std::nullopt},
      {"+1", 9, std::nullopt},
      {"-1", 9, std::nullopt},
      {" 1", 9, std::nullopt},
      {"1a", 99, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, c.maximum), c.value) << c.text;
  EXPECT_EQ(ParseDecimal16("65535"), 65535);
  EXPECT_FALSE(ParseDecimal16("65536").has_value());
}

TEST(NumbersTest, HexInEitherCase) {
  EXPECT_EQ(ParseHex("ff", 0xFF), 0xFFu);
  EXPECT_EQ(ParseHex("FF", 0xFF), 0xFFu);
  EXPECT_FALSE(ParseHex("100", 0xFF).has_value());
  EXPECT_EQ(ParseHex("ffffffffffffffff", std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::uint64_t>::max());
  for (const char* bad : {"", "0x1", "g", " 1"}) EXPECT_FALSE(ParseHex(bad, 0xFFFF).has_value()) << bad;
}

// The serial a notice of ours carries, which a later run must not give out
// again: the last word of its MSGID, in hexadecimal.
TEST(NumbersTest, MsgIdSerialIsTheLastWordInHex) {
  const struct {
    const char* msgid;
    std::uint32_t serial;
  } cases[] = {
      {"2:240/5 6761c2f0", 0x6761c2f0u},
      {"2:240/5@fidonet 0000000A", 0xAu},
      {"2:240/5 ffffffff", 0xFFFFFFFFu},
      {"2:240/5 100000000", 0},  // more than 32 bits
      {"2:240/5 xyz", 0},
      {"6761c2f0", 0},           // no origin: no serial word
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgIdSerial(c.msgid), c.serial) << c.msgid;
}

}  // namespace
}  // namespace listgate::fidonet
