// The 64-bit FNV-1a hash: fast, stable across runs and builds, good enough to
// tell texts apart in a table or to fingerprint a message (not a defence
// against anybody who chooses the texts).
#ifndef LISTGATE_FIDONET_FNV1A_H
#define LISTGATE_FIDONET_FNV1A_H

#include <cstdint>
#include <string_view>

namespace listgate::fidonet {

inline constexpr std::uint64_t kFnv1aStart = 0xCBF29CE484222325ull;

// Hashes `bytes` on from `hash` (kFnv1aStart for a fresh hash).
constexpr std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1aStart) {
  for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ull;
  return hash;
}

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_FNV1A_H
