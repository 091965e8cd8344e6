// The 64-bit FNV-1a hash: fast, stable across runs and builds, good enough to
// tell texts apart in a table or to fingerprint a message (not a defence
// against anybody who chooses the texts).
#ifndef LISTGATE_FIDONET_FNV1A_H
#define LISTGATE_FIDONET_FNV1A_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace listgate::fidonet {

inline constexpr std::uint64_t kFnv1aStart = 0xCBF29CE484222325ull;

// Hashes `bytes` on from `hash` (kFnv1aStart for a fresh hash).
constexpr std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1aStart) {
  for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ull;
  return hash;
}

// The hash of each text, as Fnv1a64 gives it. Each byte's step waits for
// the one before, so four texts are hashed side by side: about three times
// as fast over many texts (a journal's entries). `hashes` is as long as
// `texts`.
inline void Fnv1a64Each(std::span<const std::string_view> texts, std::span<std::uint64_t> hashes) {
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  std::size_t i = 0;
  for (; i + 4 <= texts.size(); i += 4) {
    const std::string_view a = texts[i], b = texts[i + 1], c = texts[i + 2], d = texts[i + 3];
    std::uint64_t ha = kFnv1aStart, hb = kFnv1aStart, hc = kFnv1aStart, hd = kFnv1aStart;
    const std::size_t common = std::min({a.size(), b.size(), c.size(), d.size()});
    for (std::size_t at = 0; at < common; ++at) {
      ha = (ha ^ static_cast<std::uint8_t>(a[at])) * kPrime;
      hb = (hb ^ static_cast<std::uint8_t>(b[at])) * kPrime;
      hc = (hc ^ static_cast<std::uint8_t>(c[at])) * kPrime;
      hd = (hd ^ static_cast<std::uint8_t>(d[at])) * kPrime;
    }
    hashes[i] = Fnv1a64(a.substr(common), ha);
    hashes[i + 1] = Fnv1a64(b.substr(common), hb);
    hashes[i + 2] = Fnv1a64(c.substr(common), hc);
    hashes[i + 3] = Fnv1a64(d.substr(common), hd);
  }
  for (; i < texts.size(); ++i) hashes[i] = Fnv1a64(texts[i]);
}

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_FNV1A_H
