// Little-endian integers at a byte address: the one place where the tools
// turn the bytes of a file or a record into numbers and back (the module keeps
// its own three loads in nodelist/index_layout.h, since it links nothing of
// the tools).
//
// Every access is byte by byte, so no field is ever read through a misaligned
// pointer. REQUIRES: the 2 or 4 bytes at `at` lie inside the caller's buffer;
// callers check the room before they load.
#ifndef LISTGATE_FIDONET_LITTLE_ENDIAN_H
#define LISTGATE_FIDONET_LITTLE_ENDIAN_H

#include <cstdint>
#include <vector>

namespace listgate::fidonet {

inline std::uint16_t LoadLe16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t LoadLe32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

inline std::int16_t LoadLeS16(const std::uint8_t* at) { return static_cast<std::int16_t>(LoadLe16(at)); }

inline std::int32_t LoadLeS32(const std::uint8_t* at) { return static_cast<std::int32_t>(LoadLe32(at)); }

inline void StoreLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFFu);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFu));
}

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_LITTLE_ENDIAN_H
