#include "msgarea/kludges.h"

#include <functional>

#include "fidonet/address.h"
#include "fidonet/numbers.h"

namespace listgate::msgarea {
namespace {

using fidonet::ParseAddress;
using fidonet::ParseDecimal16;

constexpr char kSoh = '\x01';

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls `visit(lineStart, lineEnd)` for each line; lineEnd is the position of
// its CR or the end of the text; leading LFs are not part of the line.
void ForEachLine(std::string_view text, const std::function<void(std::size_t, std::size_t)>& visit) {
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == '\n') ++start;
    std::size_t end = text.find('\r', start);
    if (end == std::string_view::npos) end = text.size();
    visit(start, end);
    start = end + 1;
  }
}

// The argument of control line `tag` ("INTL", "MSGID:"), if `line` is one.
std::optional<std::string_view> ControlArgument(std::string_view line, std::string_view tag) {
  if (line.size() < tag.size() + 1 || line[0] != kSoh || line.substr(1, tag.size()) != tag) return std::nullopt;
  const std::string_view rest = line.substr(1 + tag.size());
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return std::nullopt;
  std::string_view argument = Trim(rest);
  while (!argument.empty() && argument.back() == '\n') argument.remove_suffix(1);
  return argument;
}

}  // namespace

Kludges ReadKludges(std::string_view text) {
  Kludges kludges;
  ForEachLine(text, [&](std::size_t start, std::size_t end) {
    const std::string_view line = text.substr(start, end - start);
    if (line.empty() || line[0] != kSoh) return;
    if (const auto intl = ControlArgument(line, "INTL")) {
      const std::size_t blank = intl->find_first_of(" \t");
      if (blank == std::string_view::npos) return;
      const auto dest = ParseAddress(intl->substr(0, blank));
      const auto orig = ParseAddress(Trim(intl->substr(blank)));
      if (dest && orig && !kludges.intlDest) {
        kludges.intlDest = NodeAddress{dest->zone, dest->net, dest->node, 0};
        kludges.intlOrig = NodeAddress{orig->zone, orig->net, orig->node, 0};
      }
    } else if (const auto fmpt = ControlArgument(line, "FMPT")) {
      if (const auto point = ParseDecimal16(*fmpt)) kludges.fromPoint = *point;
    } else if (const auto topt = ControlArgument(line, "TOPT")) {
      if (const auto point = ParseDecimal16(*topt)) kludges.toPoint = *point;
    } else if (const auto msgid = ControlArgument(line, "MSGID:")) {
      if (kludges.msgid.empty()) kludges.msgid = std::string(*msgid);
    }
  });
  return kludges;
}

std::string WithDestPoint(std::string_view text, std::uint16_t point) {
  std::string result;
  result.reserve(text.size() + 16);
  const std::string replacement = point == 0 ? std::string() : "\x01TOPT " + std::to_string(point) + "\r";
  bool replaced = false;
  std::size_t copied = 0;
  ForEachLine(text, [&](std::size_t start, std::size_t end) {
    if (!ControlArgument(text.substr(start, end - start), "TOPT")) return;
    result.append(text.substr(copied, start - copied));
    if (!replaced) result += replacement;  // a second TOPT line goes, too
    replaced = true;
    copied = end < text.size() ? end + 1 : end;
  });
  result.append(text.substr(copied));
  if (!replaced && point != 0) result.insert(0, replacement);
  return result;
}

}  // namespace listgate::msgarea
