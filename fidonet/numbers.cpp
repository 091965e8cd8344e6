#include "fidonet/numbers.h"

namespace listgate::fidonet {
namespace {

std::optional<std::uint64_t> Parse(std::string_view digits, std::uint64_t maximum, unsigned base) {
  if (digits.empty()) return std::nullopt;
  // value * base + digit stays within maximum while value < limit, or
  // value == limit and digit <= lastDigit: checked before the step, so that
  // no count of digits can overflow, with one division a number rather than
  // one a digit.
  const std::uint64_t limit = maximum / base, lastDigit = maximum % base;
  std::uint64_t value = 0;
  for (const char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (value > limit || (value == limit && digit > lastDigit)) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> ParseDecimal(std::string_view digits, std::uint64_t maximum) {
  return Parse(digits, maximum, 10);
}

std::optional<std::uint16_t> ParseDecimal16(std::string_view digits) {
  const std::optional<std::uint64_t> value = Parse(digits, 0xFFFF, 10);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint64_t> ParseHex(std::string_view digits, std::uint64_t maximum) {
  return Parse(digits, maximum, 16);
}

std::uint32_t MsgIdSerial(std::string_view msgid) {
  const std::size_t blank = msgid.rfind(' ');
  if (blank == std::string_view::npos) return 0;
  return static_cast<std::uint32_t>(ParseHex(msgid.substr(blank + 1), 0xFFFFFFFFu).value_or(0));
}

}  // namespace listgate::fidonet
