#include "jam/jam_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace listgate::jam {
namespace {

struct CrcCase {
  std::string text;
  std::uint32_t crc;
};

// Expected values: zlib's CRC-32 of the lowered text, not inverted at the end.
TEST(JamCrcTest, KnownValues) {
  const CrcCase cases[] = {
      {"Sysop Ten", 0xFF7DB503u},  // the JAM document's worked example
      {"sysop ten", 0xFF7DB503u},  // only A-Z are lowered, so both give one CRC
      {"SYSOP TEN", 0xFF7DB503u},
      {"", 0xFFFFFFFFu},           // nothing hashed: the seed, which is also "none"
      {"a", 0x174841BCu},
  };
  for (const CrcCase& c : cases) EXPECT_EQ(JamCrc(c.text), c.crc) << '"' << c.text << '"';
}

// Bytes outside A-Z are hashed as they are: an upper-case Latin-1 letter is
// not lowered, so it differs from its lower-case form.
TEST(JamCrcTest, OnlyAsciiLettersAreLowered) {
  EXPECT_NE(JamCrc("\xC4"), JamCrc("\xE4"));
  EXPECT_EQ(JamCrc("[Z]"), JamCrc("[z]"));
  EXPECT_NE(JamCrc("@"), JamCrc("`"));  // 0x40 and 0x60 sit just outside A-Z
}

}  // namespace
}  // namespace listgate::jam
