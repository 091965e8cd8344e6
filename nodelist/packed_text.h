// The DAT record's packed text: three characters in one u16 as
// (c1*40 + c2)*40 + c3, each character a code 0-38 in a 39-character
// alphabet (code 39 is never written), as V7 readers decode it.
#ifndef LISTGATE_NODELIST_PACKED_TEXT_H
#define LISTGATE_NODELIST_PACKED_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listgate::nodelist {

inline constexpr std::string_view kPackAlphabet = " EANROSTILCHBDMUGPKYWFVJXZQ-'0123456789";

// Appends the packed form of `text` (upper-cased; characters outside the
// alphabet become blanks; padded with blanks to a multiple of three).
void AppendPacked(std::vector<std::uint8_t>& out, std::string_view text);

// The number of bytes AppendPacked writes for `characters` characters.
inline std::size_t PackedSize(std::size_t characters) { return (characters + 2) / 3 * 2; }

// Unpacks `bytes` (an even count) into 3 characters per u16.
std::string Unpack(const std::uint8_t* bytes, std::size_t size);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_PACKED_TEXT_H
