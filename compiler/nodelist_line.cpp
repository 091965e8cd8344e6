#include "compiler/nodelist_line.h"

#include <array>
#include <cstring>
#include <utility>

namespace listgate::compiler {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

Keyword KeywordOf(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, Keyword>, 9> kKeywords{{
      {"zone", Keyword::kZone},
      {"region", Keyword::kRegion},
      {"host", Keyword::kHost},
      {"hub", Keyword::kHub},
      {"pvt", Keyword::kPvt},
      {"hold", Keyword::kHold},
      {"down", Keyword::kDown},
      {"point", Keyword::kPoint},
      {"boss", Keyword::kBoss},
  }};
  if (text.empty()) return Keyword::kNode;
  for (const auto& [name, keyword] : kKeywords) {
    if (EqualsNoCase(text, name)) return keyword;
  }
  return Keyword::kUnknown;
}

// A decimal number from 0 to `limit`, digits only.
bool ParseNumber(std::string_view text, std::uint32_t limit, std::uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (result > limit) return false;
  value = static_cast<std::uint32_t>(result);
  return true;
}

bool ParseNumber16(std::string_view text, std::uint16_t& value) {
  std::uint32_t wide = 0;
  if (!ParseNumber(text, 0xFFFF, wide)) return false;
  value = static_cast<std::uint16_t>(wide);
  return true;
}

NodelistLine Bad(NodelistLine line, std::string reason) {
  line.kind = LineKind::kBad;
  line.error = std::move(reason);
  return line;
}

}  // namespace

bool ParseAddressText(std::string_view text, NodeAddress& address, bool& hasZone) {
  NodeAddress result{};
  const std::size_t colon = text.find(':');
  hasZone = colon != std::string_view::npos;
  if (hasZone) {
    if (!ParseNumber16(text.substr(0, colon), result.zone)) return false;
    text.remove_prefix(colon + 1);
  }
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || !ParseNumber16(text.substr(0, slash), result.net)) return false;
  text.remove_prefix(slash + 1);
  const std::size_t dot = text.find('.');
  if (!ParseNumber16(text.substr(0, dot), result.node)) return false;
  if (dot != std::string_view::npos && !ParseNumber16(text.substr(dot + 1), result.point)) return false;
  address = result;
  return true;
}

bool HasFlag(std::string_view flags, std::string_view flag) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= flags.size(); ++i) {
    if (i == flags.size() || flags[i] == ',') {
      if (EqualsNoCase(flags.substr(start, i - start), flag)) return true;
      start = i + 1;
    }
  }
  return false;
}

NodelistLine ParseNodelistLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  NodelistLine result;
  result.text = line;
  if (line.empty()) return result;
  if (line.front() == ';') {
    result.kind = LineKind::kComment;
    return result;
  }
  result.kind = LineKind::kData;
  if (line.size() > kMaxLineLength) return Bad(std::move(result), "line longer than 1024 characters");
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) return Bad(std::move(result), "NUL byte in the line");

  // One pass over the line for the commas of the seven fields; the flags
  // are what follows the seventh.
  std::array<std::string_view, 7> fields{};
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size() && count < fields.size() - 1; ++i) {
    if (line[i] == ',') {
      fields[count++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  const std::size_t comma = line.find(',', start);
  fields[count++] = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
  if (count == fields.size() && comma != std::string_view::npos) result.flags = line.substr(comma + 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (fields[i].size() > kMaxFieldLength) {
      return Bad(std::move(result), "field " + std::to_string(i + 1) + " longer than 255 characters");
    }
  }
  if (result.flags.size() > kMaxLineLength) return Bad(std::move(result), "flags too long");

  result.keywordText = fields[0];
  result.keyword = KeywordOf(fields[0]);
  if (result.keyword == Keyword::kBoss) {
    if (count < 2 || !ParseAddressText(fields[1], result.boss, result.bossHasZone)) {
      return Bad(std::move(result), "Boss line without an address zone:net/node");
    }
    if (result.boss.point != 0) return Bad(std::move(result), "Boss address names a point");
    return result;
  }
  if (count < 7) return Bad(std::move(result), "fewer than 7 fields");
  if (!ParseNumber16(fields[1], result.number)) {
    return Bad(std::move(result), "number '" + std::string(fields[1]) + "' is not 0 to 65535");
  }
  result.name = fields[2];
  result.location = fields[3];
  result.sysop = fields[4];
  result.phone = fields[5];
  std::uint32_t speed = 0;
  result.speed = ParseNumber(fields[6], 0xFFFFFFFFu, speed) ? speed : 0;
  return result;
}

}  // namespace listgate::compiler
