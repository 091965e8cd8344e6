/*
 * Checks Crc16Xmodem against the well-known check value and against a bit-by-bit loop that shares
 * no code with it.
 */
#include "compiler/crc16.h"

#include <gtest/gtest.h>

#include <string>

namespace listgate::compiler {
namespace {

std::uint16_t BitwiseCrc(const std::string& bytes) {
  unsigned crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) & 0xFFFFu : (crc << 1) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(crc);
}

TEST(Crc16, CheckValueOfTheXmodemCrc) { EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3); }

TEST(Crc16, AgreesWithTheBitwiseCrcOnEveryLengthAroundTheSixteenByteSteps) {
  std::string bytes;
  for (int length = 0; length < 100; ++length) {
    EXPECT_EQ(Crc16Xmodem(bytes), BitwiseCrc(bytes)) << "length " << length;
    // The byte goes in after the check, so the first round compares empty input; 73 is odd, so no
    // byte value repeats in these rounds.
    bytes.push_back(static_cast<char>((length * 73 + 11) & 0xFF));
  }
}

}  // namespace
}  // namespace listgate::compiler
