/*
 * Turns one line of raw list text into a NodelistLine, without any memory between calls.
 * ParseNodelistLine trims the line, sorts out blanks and comments, identifies the keyword, then
 * splits at commas and checks the fields in order. The first failed check ends the parse through
 * Bad, which keeps whatever was filled in before it. The text fields of the result are views, so
 * the caller's buffer must outlive them.
 */
#include "compiler/nodelist_line.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "fidonet/address.h"
#include "fidonet/ascii.h"
#include "fidonet/numbers.h"

namespace listgate::compiler {
namespace {

using fidonet::EqualsIgnoringCase;

// An empty first field, as in ",5,Name,...", is a plain node, while text that matches no table
// entry gives kUnknown, not an error.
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
    if (EqualsIgnoringCase(text, name)) return keyword;
  }
  return Keyword::kUnknown;
}

// Leaves `value` untouched on failure, so a line rejected for its number still carries 0.
bool ParseNumber16(std::string_view text, std::uint16_t& value) {
  const std::optional<std::uint16_t> number = fidonet::ParseDecimal16(text);
  if (number) value = *number;
  return number.has_value();
}

NodelistLine Bad(NodelistLine line, std::string reason) {
  line.kind = LineKind::kBad;
  line.error = std::move(reason);
  return line;
}

}  // namespace

// On failure neither output is written; they are set together only once the whole text has been
// accepted.
bool ParseAddressText(std::string_view text, NodeAddress& address, bool& hasZone) {
  const std::optional<fidonet::AddressParts> parts = fidonet::ReadAddressParts(text);
  if (!parts || text.find('@') != std::string_view::npos) return false;  // no domain in a nodelist
  address = parts->address;
  hasZone = parts->hasZone;
  return true;
}

bool HasFlag(std::string_view flags, std::string_view flag) {
  std::size_t start = 0;
  // Runs one step past the end so that the last flag, which has no comma behind it, is compared
  // too. In "XA,CM" the comma at 2 closes "XA", and i = 5 closes "CM".
  for (std::size_t i = 0; i <= flags.size(); ++i) {
    if (i == flags.size() || flags[i] == ',') {
      if (EqualsIgnoringCase(flags.substr(start, i - start), flag)) return true;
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
  // The keyword first, so that even a line that cannot be read says what it
  // would have been: a damaged Host line must not pass for a damaged node.
  result.keywordText = line.substr(0, line.find(','));
  result.keyword = KeywordOf(result.keywordText);
  if (line.size() > kMaxLineLength) return Bad(std::move(result), "line longer than 1024 characters");
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) return Bad(std::move(result), "NUL byte in the line");

  // One pass over the line for the commas of the seven fields; the flags
  // are what follows the seventh.
  std::array<std::string_view, 7> fields{};
  std::size_t count = 0;
  std::size_t start = 0;
  // Stops after six commas, leaving `start` at the seventh field. A shorter line ends the loop
  // early: "Boss,2:5020/1" leaves count at 1, and the rest becomes field 2 below.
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
    // ListedSystem stores field lengths in 8 bits, so 255 is the most it can hold. Flags are not
    // among these fields.
    if (fields[i].size() > kMaxFieldLength) {
      return Bad(std::move(result), "field " + std::to_string(i + 1) + " longer than 255 characters");
    }
  }
  if (result.flags.size() > kMaxLineLength) return Bad(std::move(result), "flags too long");

  // Must come before the seven-field check, which a Boss line with its two fields would fail.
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
  // An unreadable speed does not reject the line; it just counts as 0.
  const std::optional<std::uint64_t> speed = fidonet::ParseDecimal(fields[6], 0xFFFFFFFFu);
  result.speed = speed ? static_cast<std::uint32_t>(*speed) : 0;
  return result;
}

}  // namespace listgate::compiler
