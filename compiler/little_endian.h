// Little-endian stores and loads at byte offsets. The only code of the
// compiler and the index tools that touches the bytes of a file record.
#ifndef LISTGATE_COMPILER_LITTLE_ENDIAN_H
#define LISTGATE_COMPILER_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace listgate::compiler {

inline void Append16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
}

inline void Store32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

// REQUIRES: offset + 2 (or 4) bytes lie inside the buffer; callers check first.
inline std::uint16_t Load16(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t Load32(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int32_t LoadSigned32(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::int32_t>(Load32(bytes, offset));
}

inline std::int16_t LoadSigned16(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::int16_t>(Load16(bytes, offset));
}

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_LITTLE_ENDIAN_H
