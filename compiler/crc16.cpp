#include "compiler/crc16.h"

#include <array>
#include <cstddef>

namespace listgate::compiler {
namespace {

// Sixteen tables: table[k][b] is the CRC change of byte b followed by k zero
// bytes, so sixteen bytes are folded in per step (a weekly list is megabytes).
using CrcTables = std::array<std::array<std::uint16_t, 256>, 16>;

constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? ((crc << 1) ^ 0x1021u) : (crc << 1);
    tables[0][byte] = static_cast<std::uint16_t>(crc & 0xFFFFu);
  }
  for (std::size_t k = 1; k < 16; ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>(((previous << 8) ^ tables[0][previous >> 8]) & 0xFFFFu);
    }
  }
  return tables;
}

constexpr CrcTables kTables = MakeTables();

std::uint8_t At(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

}  // namespace

std::uint16_t Crc16Xmodem(std::string_view bytes, std::uint16_t crc) {
  unsigned value = crc;
  std::size_t i = 0;
  for (; i + 16 <= bytes.size(); i += 16) {
    // The running CRC meets the first two bytes; the other fourteen only
    // pass through their tables.
    unsigned folded = kTables[15][At(bytes, i) ^ (value >> 8)] ^ kTables[14][At(bytes, i + 1) ^ (value & 0xFFu)];
    for (std::size_t k = 2; k < 16; ++k) folded ^= kTables[15 - k][At(bytes, i + k)];
    value = folded;
  }
  for (; i < bytes.size(); ++i) value = ((value << 8) ^ kTables[0][((value >> 8) ^ At(bytes, i)) & 0xFFu]) & 0xFFFFu;
  return static_cast<std::uint16_t>(value);
}

}  // namespace listgate::compiler
