#include "msgarea/kludges.h"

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

// Calls `visit(lineStart, lineEnd)` for each control line: a line that
// starts with SOH. A line ends at a CR, at an LF or at the end of the text, so
// that texts with CR, LF or CR LF line ends all read alike; lineEnd is the
// position of that CR or LF (or the end). LFs at the start of a line are not
// part of it (the LF of a CR LF pair, or an empty line), so an SOH starts a
// line exactly when it is the text's first byte or follows a CR or an LF.
// Only the SOHs are sought (memchr): a text of a few control lines and a
// long body costs a pass at memory speed, not a test of every byte.
template <typename Visit>
void ForEachControlLine(std::string_view text, const Visit& visit) {
  std::size_t at = 0;
  while ((at = text.find(kSoh, at)) != std::string_view::npos) {
    if (at != 0 && text[at - 1] != '\r' && text[at - 1] != '\n') {
      ++at;  // inside a line
      continue;
    }
    // A plain scan: find_first_of calls memchr on its set for every byte.
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    visit(at, end);
    at = end;
  }
}

// The argument of control line `tag` ("INTL", "MSGID:"), if `line` is one.
std::optional<std::string_view> ControlArgument(std::string_view line, std::string_view tag) {
  if (line.size() < tag.size() + 1 || line[0] != kSoh || line.substr(1, tag.size()) != tag) return std::nullopt;
  const std::string_view rest = line.substr(1 + tag.size());
  if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') return std::nullopt;
  return Trim(rest);
}

}  // namespace

Kludges ReadKludges(std::string_view text) {
  Kludges kludges;
  ForEachControlLine(text, [&](std::size_t start, std::size_t end) {
    const std::string_view line = text.substr(start, end - start);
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

// A TOPT line goes with the CR or LF that ends it (the LF of a CR LF pair
// stays, as it belongs to no line); a changed one keeps its own line end, so
// that no other byte of the text changes.
std::string WithDestPoint(std::string_view text, std::uint16_t point) {
  std::string result;
  result.reserve(text.size() + 16);
  const std::string line = point == 0 ? std::string() : "\x01TOPT " + std::to_string(point);
  bool replaced = false;
  std::size_t copied = 0;
  ForEachControlLine(text, [&](std::size_t start, std::size_t end) {
    if (!ControlArgument(text.substr(start, end - start), "TOPT")) return;
    result.append(text.substr(copied, start - copied));
    if (!replaced && point != 0) result += line + (end < text.size() ? text[end] : '\r');  // a second TOPT line goes
    replaced = true;
    copied = end < text.size() ? end + 1 : end;
  });
  result.append(text.substr(copied));
  if (!replaced && point != 0) result.insert(0, line + "\r");
  return result;
}

}  // namespace listgate::msgarea
