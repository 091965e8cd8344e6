/*
 * Converts between characters and base-40 words through one alphabet. A table built at compile
 * time gives each byte its code for packing, while unpacking indexes the alphabet directly. "EAN"
 * has codes 1, 2 and 3, so it packs to 1*1600 + 2*40 + 3 = 1683, stored as bytes 93 06 hex.
 */
#include "nodelist/packed_text.h"

#include <array>

#include "fidonet/little_endian.h"

namespace listgate::nodelist {
namespace {

using CodeTable = std::array<std::uint8_t, 256>;

constexpr CodeTable MakeCodes() {
  CodeTable codes{};  // 0: the blank, for every character outside the alphabet
  for (std::size_t i = 0; i < kPackAlphabet.size(); ++i) {
    const auto c = static_cast<unsigned char>(kPackAlphabet[i]);
    codes[c] = static_cast<std::uint8_t>(i);
    // The alphabet holds capitals only; giving the small letter the same code does the
    // upper-casing.
    if (c >= 'A' && c <= 'Z') codes[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<std::uint8_t>(i);
  }
  return codes;
}

constexpr CodeTable kCodes = MakeCodes();

}  // namespace

void AppendPacked(std::vector<std::uint8_t>& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += 3) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 3; ++k) {
      value = value * 40 + (k < text.size() ? kCodes[static_cast<unsigned char>(text[k])] : 0u);
    }
    fidonet::AppendLe16(out, static_cast<std::uint16_t>(value));
  }
}

std::string Unpack(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  text.reserve(size / 2 * 3);
  // An odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    unsigned value = fidonet::LoadLe16(bytes + i);
    char three[3];
    // The last character is the lowest base-40 digit, so the three are filled from the back.
    for (int k = 2; k >= 0; --k) {
      const unsigned code = value % 40;  // the alphabet has 39 characters; code 39 is unused
      three[k] = code < kPackAlphabet.size() ? kPackAlphabet[code] : ' ';
      value /= 40;
    }
    text.append(three, 3);
  }
  return text;
}

}  // namespace listgate::nodelist
