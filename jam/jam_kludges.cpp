/*
 * Converts between a JAM header's subfields and the control lines of a message text, one function
 * for each direction. KludgeLinesOf turns attribute bits and subfields into the lines that stand
 * before and after a text. SplitKludges cuts a text into lines, gives those that start with SOH to
 * AddKludge, takes the closing SEEN-BY lines itself and copies the rest unchanged. INTL, FMPT and
 * TOPT end up in the split's addressing, not in subfields, and KludgeLinesOf writes none of them
 * back.
 */
#include "jam/jam_kludges.h"

#include "fidonet/numbers.h"
#include "jam/jam_address.h"
#include "jam/jam_attributes.h"
#include "jam/jam_layout.h"

namespace listgate::jam {
namespace {

constexpr char kSoh = '\x01';
constexpr std::string_view kSeenBy = "SEEN-BY:";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// `line` starts with `keyword`, and the keyword ends there (a blank, a colon
// of its own, or the end of the line follows).
bool StartsWithKeyword(std::string_view line, std::string_view keyword) {
  if (line.substr(0, keyword.size()) != keyword) return false;
  // A keyword with its own colon needs nothing after it, so "PID:x" matches; "FLAGSX" does not
  // match "FLAGS".
  if (keyword.back() == ':' || line.size() == keyword.size()) return true;
  const char next = line[keyword.size()];
  return next == ' ' || next == '\t' || next == ':';
}

// The point is set to 0 and a domain dropped: points travel in FMPT and TOPT.
std::optional<NodeAddress> NodeOf(std::string_view text) {
  const auto parsed = ParseJamAddress(text);
  if (!parsed) return std::nullopt;
  return NodeAddress{parsed->address.zone, parsed->address.net, parsed->address.node, 0};
}

// The content is a view into the caller's text and lives no longer than it; leading LFs still
// count in [start, end), so copying by offsets keeps them.
struct Line {
  std::size_t start, end;  // [start, end) without the CR
  bool endsInCr;
  std::string_view content;  // without leading LFs
};

// "a\r\nb" gives [0,1) with its CR and [2,4) with content "b": the LF belongs to the line after
// it. A CR at the very end adds no empty line.
std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\r', start);
    const bool endsInCr = end != std::string_view::npos;
    if (!endsInCr) end = text.size();
    std::string_view content = text.substr(start, end - start);
    while (!content.empty() && content.front() == '\n') content.remove_prefix(1);
    lines.push_back(Line{start, end, endsInCr, content});
    start = end + 1;
  }
  return lines;
}

// Takes the line without its SOH. Repeated MSGID or PATH lines each add a subfield, in text order,
// while a later FMPT or TOPT replaces the earlier value.
void AddKludge(std::string_view kludge, SplitText& split) {
  const auto add = [&split](std::uint16_t loId, std::string_view data) {
    split.subfields.push_back(Subfield{loId, 0, std::string(data)});
  };
  if (StartsWithKeyword(kludge, "MSGID:")) {
    add(kSubfieldMsgId, Trim(kludge.substr(6)));
  } else if (StartsWithKeyword(kludge, "REPLY:")) {
    add(kSubfieldReplyId, Trim(kludge.substr(6)));
  } else if (StartsWithKeyword(kludge, "PID:")) {
    add(kSubfieldPid, Trim(kludge.substr(4)));
  } else if (StartsWithKeyword(kludge, "PATH:")) {
    add(kSubfieldPath2D, Trim(kludge.substr(5)));
  } else if (StartsWithKeyword(kludge, "FLAGS")) {
    std::string_view words = kludge.substr(5);
    if (!words.empty() && words.front() == ':') words.remove_prefix(1);
    std::string rest;
    // Known words become attribute bits, the others stay as text: "FLAGS DIR XYZ" sets the Direct
    // bit and stores "XYZ".
    while (!(words = Trim(words)).empty()) {
      const std::size_t blank = words.find_first_of(" \t");
      const std::string_view word = words.substr(0, blank);
      words = blank == std::string_view::npos ? std::string_view() : words.substr(blank);
      if (const std::uint32_t bit = JamAttributeOfFlagsWord(word); bit != 0) {
        split.attributes |= bit;
      } else {
        if (!rest.empty()) rest += ' ';
        rest += word;
      }
    }
    if (!rest.empty()) add(kSubfieldFlags, rest);
  } else if (StartsWithKeyword(kludge, "INTL")) {
    const std::string_view pair = Trim(kludge.substr(4));
    const std::size_t blank = pair.find_first_of(" \t");
    if (blank != std::string_view::npos) {
      // The destination comes first in INTL, then the origin; with a single address neither is
      // touched.
      split.addressing.intlDest = NodeOf(pair.substr(0, blank));
      split.addressing.intlOrig = NodeOf(Trim(pair.substr(blank)));
    }
  } else if (StartsWithKeyword(kludge, "FMPT")) {
    split.addressing.fromPoint = fidonet::ParseDecimal16(Trim(kludge.substr(4))).value_or(0);
  } else if (StartsWithKeyword(kludge, "TOPT")) {
    split.addressing.toPoint = fidonet::ParseDecimal16(Trim(kludge.substr(4))).value_or(0);
  } else if (const std::string_view data = Trim(kludge); !data.empty()) {
    // An unknown kludge is kept whole, name included. TZUTC comes here too, and returns as the
    // same line from its FTS kludge subfield.
    add(kSubfieldFtsKludge, data);
  }
}

}  // namespace

KludgeLines KludgeLinesOf(const HeaderRecord& header) {
  std::string msgid, reply, pid, tzutc, other, seenBy, path;
  // Starts with the words of the attribute bits; FLAGS subfields are appended, so both share one
  // line.
  std::string flags = FlagsWordsOf(header.fixed.attribute);
  const auto line = [](std::string_view prefix, std::string_view data) {
    return std::string(prefix) + std::string(data) + "\r";
  };
  for (const Subfield& subfield : header.subfields) {
    // The module's text ends at its first NUL: a writer that ends a subfield
    // with one must not end the text there.
    const std::string_view data = std::string_view(subfield.data).substr(0, subfield.data.find('\0'));
    switch (subfield.loId) {
      case kSubfieldMsgId: msgid += line("\x01MSGID: ", data); break;
      case kSubfieldReplyId: reply += line("\x01REPLY: ", data); break;
      case kSubfieldPid: pid += line("\x01PID: ", data); break;
      case kSubfieldTzUtcInfo: tzutc += line("\x01TZUTC: ", data); break;
      case kSubfieldFtsKludge: other += line("\x01", data); break;
      case kSubfieldSeenBy2D: seenBy += line("SEEN-BY: ", data); break;
      case kSubfieldPath2D: path += line("\x01PATH: ", data); break;
      case kSubfieldFlags:
        if (!flags.empty() && !data.empty()) flags += ' ';
        flags += data;
        break;
      default: break;
    }
  }
  KludgeLines lines;
  // Lines are grouped by kind, whatever the subfields' order. The FLAGS literal is in two pieces
  // because a hex escape takes every hex digit that follows: joined, the F would become part of
  // the number.
  lines.head = msgid + reply + pid + (flags.empty() ? std::string() : line("\x01" "FLAGS ", flags)) + tzutc + other;
  lines.tail = seenBy + path;
  return lines;
}

SplitText SplitKludges(std::string_view text) {
  SplitText split;
  split.text.reserve(text.size());
  const std::vector<Line> lines = LinesOf(text);
  // The last line of text proper: SEEN-BY lines after it are the tail's.
  std::size_t textEnd = 0;  // one past that line
  // Blank and kludge lines do not move textEnd. With "Hi", "SEEN-BY: 1", "Bye", "SEEN-BY: 2" it is
  // 3: the first SEEN-BY stays in the text, the second becomes a subfield.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view content = lines[i].content;
    const bool kludge = !content.empty() && content.front() == kSoh;
    if (!kludge && !Trim(content).empty() && content.substr(0, kSeenBy.size()) != kSeenBy) textEnd = i + 1;
  }
  // Lines of text that follow each other are copied in one piece.
  std::size_t runStart = 0, runEnd = 0;
  const auto endRun = [&] {
    split.text.append(text.substr(runStart, runEnd - runStart));
    runStart = runEnd = 0;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (!line.content.empty() && line.content.front() == kSoh) {
      endRun();
      AddKludge(line.content.substr(1), split);
    } else if (i >= textEnd && line.content.substr(0, kSeenBy.size()) == kSeenBy) {
      endRun();
      split.subfields.push_back(Subfield{kSubfieldSeenBy2D, 0, std::string(Trim(line.content.substr(kSeenBy.size())))});
    } else {
      // Equal ends mean no open run. Every line spans at least one byte, if only its CR, so an
      // open run is never taken for none.
      if (runStart == runEnd) runStart = line.start;
      runEnd = line.end + (line.endsInCr ? 1 : 0);
    }
  }
  // Text that runs to the end has no later line to flush it.
  endRun();
  return split;
}

}  // namespace listgate::jam
