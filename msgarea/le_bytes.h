// Little-endian 16-bit loads and stores at a byte offset. The only code that
// turns the bytes of a message file into numbers and back.
#ifndef LISTGATE_MSGAREA_LE_BYTES_H
#define LISTGATE_MSGAREA_LE_BYTES_H

#include <cstddef>
#include <cstdint>

namespace listgate::msgarea {

inline std::uint16_t LoadLe16(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline void StoreLe16(std::uint8_t* bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_LE_BYTES_H
