#include "feature/address_pattern.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace listgate {
namespace {

constexpr std::size_t kPartLimit = kPatternPartSize - 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies one part (text[0, length)) into `part`. Digits alone are read as a
// number and written back without leading zeros, so that "0240" names 240;
// a part with wildcards is kept as written.
bool ReadPart(const char* text, std::size_t length, char (&part)[kPatternPartSize]) {
  if (length == 0 || length > kPartLimit) return false;
  bool digitsOnly = true;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');  // 7 digits at most: no overflow
    } else if (c == '*' || c == '?') {
      digitsOnly = false;
    } else {
      return false;
    }
  }
  if (digitsOnly) {
    if (value > 0xFFFF) return false;
    std::snprintf(part, sizeof part, "%u", static_cast<unsigned>(value));
  } else {
    std::memcpy(part, text, length);
    part[length] = '\0';
  }
  return true;
}

// Glob match of a part against the decimal text of a number: "*" any run,
// "?" one character. Both texts are a few characters long; the one
// backtracking point (the last "*") keeps it linear enough.
bool GlobMatches(const char* pattern, const char* text) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool PartMatches(const char* part, std::uint16_t number) {
  char text[8];
  std::snprintf(text, sizeof text, "%u", unsigned{number});
  return GlobMatches(part, text);
}

}  // namespace

bool ReadAddressPattern(const char* text, AddressPattern& pattern) {
  const std::size_t length = strnlen(text, kPatternTextLimit + 1);
  if (length > kPatternTextLimit) return false;
  const char* const end = text + length;

  const char* colon = static_cast<const char*>(std::memchr(text, ':', length));
  if (colon == nullptr || !ReadPart(text, static_cast<std::size_t>(colon - text), pattern.parts[0])) return false;
  const char* rest = colon + 1;
  const char* slash = static_cast<const char*>(std::memchr(rest, '/', static_cast<std::size_t>(end - rest)));
  if (slash == nullptr) {
    // "Z:*": the whole zone, every net, node and point.
    if (end - rest != 1 || *rest != '*') return false;
    for (std::size_t i = 1; i < 4; ++i) std::memcpy(pattern.parts[i], "*", 2);
    return true;
  }
  if (!ReadPart(rest, static_cast<std::size_t>(slash - rest), pattern.parts[1])) return false;
  const char* node = slash + 1;
  const char* dot = static_cast<const char*>(std::memchr(node, '.', static_cast<std::size_t>(end - node)));
  if (dot == nullptr) {
    return ReadPart(node, static_cast<std::size_t>(end - node), pattern.parts[2]) &&
           ReadPart("0", 1, pattern.parts[3]);
  }
  return ReadPart(node, static_cast<std::size_t>(dot - node), pattern.parts[2]) &&
         ReadPart(dot + 1, static_cast<std::size_t>(end - dot - 1), pattern.parts[3]);
}

bool PatternMatches(const AddressPattern& pattern, const NodeAddress& address) {
  return PartMatches(pattern.parts[0], address.zone) && PartMatches(pattern.parts[1], address.net) &&
         PartMatches(pattern.parts[2], address.node) && PartMatches(pattern.parts[3], address.point);
}

}  // namespace listgate
