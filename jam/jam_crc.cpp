/*
 * Computes JAM's CRC-32 one byte at a time, from a table of 256 remainders built at compile time.
 */
#include "jam/jam_crc.h"

#include <array>

#include "fidonet/ascii.h"

namespace listgate::jam {
namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t JamCrc(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(fidonet::AsciiLower(c));
    // The table covers the eight shifts of one byte; the mask keeps the index in 0-255.
    crc = kTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  }
  return crc;
}

}  // namespace listgate::jam
