// Fuzzes the reader of Exempt patterns: any bytes as one configuration word
// (up to its first NUL). A word read as a pattern must give four parts that
// are short, terminated and of "0-9*?" alone, digits without leading zeros
// up to 65535; written back as "z:n/f.p" it must read as the same pattern;
// and a part of digits alone must match its own number and no other.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "feature/address_pattern.h"

namespace {

using listgate::AddressPattern;
using listgate::NodeAddress;

void Require(bool condition) {
  if (!condition) std::abort();
}

// A part's number when it holds digits alone, else -1.
long NumberOf(const char* part) {
  long value = 0;
  for (const char* c = part; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return -1;
    value = value * 10 + (*c - '0');
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string word(reinterpret_cast<const char*>(data), size);  // the word ends at its first NUL
  AddressPattern pattern;
  std::memset(&pattern, 0x55, sizeof pattern);
  if (!listgate::ReadAddressPattern(word.c_str(), pattern)) return 0;

  Require(std::strlen(word.c_str()) <= listgate::kPatternTextLimit);
  std::string again;  // 31 characters at most
  long numbers[4];
  for (int i = 0; i < 4; ++i) {
    const char* part = pattern.parts[i];
    const std::size_t length = strnlen(part, listgate::kPatternPartSize);
    Require(length > 0 && length < listgate::kPatternPartSize);
    Require(std::strspn(part, "0123456789*?") == length);
    numbers[i] = NumberOf(part);
    if (numbers[i] >= 0) Require(numbers[i] <= 0xFFFF && (part[0] != '0' || length == 1));
    again += part;
    again += i == 0 ? ":" : i == 1 ? "/" : i == 2 ? "." : "";
  }

  AddressPattern reread;
  std::memset(&reread, 0x33, sizeof reread);
  Require(listgate::ReadAddressPattern(again.c_str(), reread));
  for (int i = 0; i < 4; ++i) Require(std::strcmp(reread.parts[i], pattern.parts[i]) == 0);

  // The parts' numbers (0 where a part has wildcards), then each number of
  // digits alone moved by one in turn: that address must miss.
  std::uint16_t base[4];
  bool allDigits = true;
  for (int i = 0; i < 4; ++i) {
    base[i] = static_cast<std::uint16_t>(numbers[i] >= 0 ? numbers[i] : 0);
    allDigits = allDigits && numbers[i] >= 0;
  }
  const auto address = [](const std::uint16_t (&parts)[4]) { return NodeAddress{parts[0], parts[1], parts[2], parts[3]}; };
  if (allDigits) Require(listgate::PatternMatches(pattern, address(base)));
  for (int i = 0; i < 4; ++i) {
    if (numbers[i] < 0) continue;
    std::uint16_t other[4] = {base[0], base[1], base[2], base[3]};
    other[i] = static_cast<std::uint16_t>(other[i] + 1);
    Require(!listgate::PatternMatches(pattern, address(other)));
  }
  return 0;
}
