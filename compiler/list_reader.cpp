#include "compiler/list_reader.h"

#include <cstring>

#include "compiler/crc16.h"
#include "compiler/nodelist_line.h"

namespace listgate::compiler {
namespace {

// The first line ends in ": <crc>" when the list carries a header CRC, which
// covers everything from the second line to the end (^Z excluded).
CrcResult CheckHeaderCrc(std::string_view fileName, std::string_view content, const WarningSink& warn) {
  const std::size_t lineEnd = content.find('\n');
  std::string_view first = content.substr(0, lineEnd);
  while (!first.empty() && (first.back() == '\r' || first.back() == ' ')) first.remove_suffix(1);
  if (first.empty() || first.front() != ';') return CrcResult::kNoCrc;
  const std::size_t colon = first.rfind(':');
  if (colon == std::string_view::npos) return CrcResult::kNoCrc;
  std::string_view digits = first.substr(colon + 1);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 5) return CrcResult::kNoCrc;
  std::uint32_t stated = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return CrcResult::kNoCrc;
    stated = stated * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (stated > 0xFFFF) return CrcResult::kNoCrc;
  const std::string_view body = lineEnd == std::string_view::npos ? std::string_view{} : content.substr(lineEnd + 1);
  const std::uint16_t actual = Crc16Xmodem(body);
  if (actual == stated) return CrcResult::kMatch;
  warn(std::string(fileName) + ":1: header CRC " + std::to_string(stated) + " does not match the list's CRC " +
       std::to_string(actual) + " (the list may be damaged or edited)");
  return CrcResult::kMismatch;
}

class ListState {
 public:
  ListState(std::string_view fileName, ListKind kind, const ReadOptions& options, std::uint32_t source,
            BigVector<ListedSystem>& systems, const WarningSink& warn, ReadSummary& summary)
      : fileName_(fileName), kind_(kind), options_(options), source_(source), systems_(systems), warn_(warn),
        summary_(summary), zone_(options.defaultZone) {}

  void Take(std::uint32_t lineNumber, std::string_view lineText) {
    lineNumber_ = lineNumber;
    const NodelistLine line = ParseNodelistLine(lineText);
    switch (line.kind) {
      case LineKind::kBlank:
      case LineKind::kComment:
        return;
      case LineKind::kBad:
        return Skip(line.error);
      case LineKind::kData:
        break;
    }
    switch (line.keyword) {
      case Keyword::kBoss:
        return TakeBoss(line);
      case Keyword::kZone:
        return TakeZone(line);
      case Keyword::kRegion:
      case Keyword::kHost:
        return TakeNet(line);
      case Keyword::kPoint:
        if (!haveNode_) return Skip("Point line before any node");
        return TakePoint(line, node_);
      case Keyword::kUnknown:
        Warn("unknown keyword '" + std::string(line.keywordText) + "': read as a plain node");
        [[fallthrough]];
      default:
        if (inBossSection_) {
          if (!bossUsable_) {
            ++summary_.skippedLines;  // the Boss line above was warned about
            return;
          }
          return TakePoint(line, boss_);
        }
        return TakeNode(line);
    }
  }

 private:
  void Warn(const std::string& reason) const {
    warn_(std::string(fileName_) + ":" + std::to_string(lineNumber_) + ": " + reason);
  }

  void Skip(const std::string& reason) {
    ++summary_.skippedLines;
    Warn(reason);
  }

  bool NeedZone() {
    if (zone_ != 0) return true;
    if (!zoneWarned_) Warn("no Zone line yet: give --zone for a partial list (lines are skipped until one)");
    zoneWarned_ = true;
    ++summary_.skippedLines;
    return false;
  }

  // The lines up to the next Boss, Zone, Region or Host line are the boss's
  // points; a Boss line that cannot be used makes them skipped with it.
  void TakeBoss(const NodelistLine& line) {
    inBossSection_ = true;
    bossUsable_ = false;
    NodeAddress boss = line.boss;
    if (!line.bossHasZone) {
      if (!NeedZone()) return;
      boss.zone = zone_;
    }
    if (boss.zone == 0) return Skip("Boss address with zone 0");
    boss_ = boss;
    bossUsable_ = true;
  }

  void TakeZone(const NodelistLine& line) {
    inBossSection_ = false;
    haveNode_ = false;
    if (line.number == 0) return Skip("Zone 0 is not a zone");
    zone_ = line.number;
    net_ = line.number;
    haveNet_ = true;
    region_ = 0;
    hub_ = 0;
    Add(line, NodeAddress{zone_, net_, 0, 0}, kFlagZone);
  }

  void TakeNet(const NodelistLine& line) {
    inBossSection_ = false;
    haveNode_ = false;
    haveNet_ = false;
    if (line.number == 0) return Skip("net number 0");
    if (!NeedZone()) return;
    const bool isRegion = line.keyword == Keyword::kRegion;
    net_ = line.number;
    haveNet_ = true;
    hub_ = 0;
    if (isRegion) region_ = line.number;
    Add(line, NodeAddress{zone_, net_, 0, 0}, isRegion ? kFlagRegion : kFlagHost);
  }

  void TakeNode(const NodelistLine& line) {
    const bool isHub = line.keyword == Keyword::kHub;
    haveNode_ = false;
    if (zone_ == 0 && !NeedZone()) return;
    if (!haveNet_) return Skip("node line before any Zone, Region or Host line");
    if (line.number == 0) return Skip("node number 0 is not a valid entry");
    if (isHub) hub_ = line.number;
    node_ = NodeAddress{zone_, net_, line.number, 0};
    haveNode_ = true;
    Add(line, node_, isHub ? kFlagHub : 0);
  }

  void TakePoint(const NodelistLine& line, NodeAddress boss) {
    if (line.number == 0) return Skip("point number 0 is not a valid entry");
    NodeAddress point = boss;
    point.point = line.number;
    Add(line, point, kFlagPoint);
  }

  void Add(const NodelistLine& line, NodeAddress address, std::uint16_t flags) {
    // A pointlist's node lines only say whose points follow: the nodelist lists the nodes.
    if (kind_ == ListKind::kPointlist && (flags & kFlagPoint) == 0) return;
    if (line.keyword == Keyword::kDown && !options_.listDown) {
      ++summary_.downLeftOut;
      return;
    }
    ListedSystem system;
    system.address = address;
    system.hub = (flags & kFlagPoint) != 0 ? 0 : hub_;
    system.region = region_;
    system.flags = flags;
    if (HasFlag(line.flags, "CM")) system.flags |= kFlagCrashMail;
    system.speed = line.speed;
    // The parser bounds the line to 1024 characters and each field to 255.
    system.raw = line.text.data();
    system.rawLength = static_cast<std::uint16_t>(line.text.size());
    const auto at = [&](std::string_view field) { return static_cast<std::uint16_t>(field.data() - line.text.data()); };
    system.nameAt = at(line.name);
    system.locationAt = at(line.location);
    system.sysopAt = at(line.sysop);
    system.phoneAt = at(line.phone);
    system.nameLength = static_cast<std::uint8_t>(line.name.size());
    system.locationLength = static_cast<std::uint8_t>(line.location.size());
    system.sysopLength = static_cast<std::uint8_t>(line.sysop.size());
    system.phoneLength = static_cast<std::uint8_t>(line.phone.size());
    system.source = source_;
    system.line = lineNumber_;
    systems_.push_back(system);
  }

  std::string_view fileName_;
  ListKind kind_;
  const ReadOptions& options_;
  std::uint32_t source_;
  BigVector<ListedSystem>& systems_;
  const WarningSink& warn_;
  ReadSummary& summary_;

  std::uint32_t lineNumber_ = 0;
  std::uint16_t zone_ = 0;
  std::uint16_t net_ = 0;
  std::uint16_t region_ = 0;
  std::uint16_t hub_ = 0;
  bool haveNet_ = false;
  bool zoneWarned_ = false;
  NodeAddress node_{};  // the last node line: the boss of Point lines
  bool haveNode_ = false;
  NodeAddress boss_{};  // the last Boss line
  bool inBossSection_ = false;
  bool bossUsable_ = false;
};

}  // namespace

ReadSummary ReadList(std::string_view fileName, std::string_view content, ListKind kind, const ReadOptions& options,
                     std::uint32_t source, BigVector<ListedSystem>& systems, const WarningSink& warn) {
  const std::size_t eof = content.find('\x1a');
  if (eof != std::string_view::npos) content = content.substr(0, eof);
  ReadSummary summary;
  summary.crc = CheckHeaderCrc(fileName, content, warn);
  ListState state(fileName, kind, options, source, systems, warn, summary);
  std::uint32_t lineNumber = 0;
  while (!content.empty()) {
    const void* newline = std::memchr(content.data(), '\n', content.size());
    const std::size_t length =
        newline == nullptr ? content.size() : static_cast<std::size_t>(static_cast<const char*>(newline) - content.data());
    state.Take(++lineNumber, content.substr(0, length));
    content.remove_prefix(length == content.size() ? length : length + 1);
  }
  summary.lines = lineNumber;
  return summary;
}

}  // namespace listgate::compiler
