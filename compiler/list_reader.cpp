#include "compiler/list_reader.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "compiler/crc16.h"
#include "compiler/nodelist_line.h"
#include "fidonet/nodelist_header.h"

namespace listgate::compiler {
namespace {

// The first line ends in ": <crc>" when the list carries a header CRC, which
// covers everything from the second line to the end (^Z excluded).
CrcResult CheckHeaderCrc(std::string_view fileName, std::string_view content, const WarningSink& warn) {
  const std::optional<std::uint16_t> crc = fidonet::ParseListHeader(fidonet::FirstLine(content)).crc;
  if (!crc) return CrcResult::kNoCrc;
  const std::uint32_t stated = *crc;
  const std::string_view body = fidonet::BehindFirstLine(content);
  const std::uint16_t actual = Crc16Xmodem(body);
  if (actual == stated) return CrcResult::kMatch;
  warn(std::string(fileName) + ":1: header CRC " + std::to_string(stated) + " does not match the list's CRC " +
       std::to_string(actual) + " (the list may be damaged or edited)");
  return CrcResult::kMismatch;
}

// How high a line stands in the nodelist's tree. A line ends whatever was
// opened by a line of its rank or a lower one: a Host line ends a net and a
// boss's points, a node line the points of the node before it.
enum Rank : int { kPointRank = 0, kNodeRank = 1, kNetRank = 2, kRegionRank = 3, kZoneRank = 4 };

int RankOf(Keyword keyword) {
  switch (keyword) {
    case Keyword::kZone:
      return kZoneRank;
    case Keyword::kRegion:
      return kRegionRank;
    case Keyword::kHost:
    case Keyword::kBoss:
      return kNetRank;
    case Keyword::kPoint:
      return kPointRank;
    default:
      return kNodeRank;
  }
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
    if (line.kind == LineKind::kBlank || line.kind == LineKind::kComment) return;
    if (damaged_) {
      if (RankOf(line.keyword) < damaged_->endsAt) return SkipBelowDamaged();
      EndDamaged(false);
    }
    if (line.kind == LineKind::kBad) return TakeDamaged(line, line.error);
    switch (line.keyword) {
      case Keyword::kBoss:
        return TakeBoss(line);
      case Keyword::kZone:
        return TakeZone(line);
      case Keyword::kRegion:
      case Keyword::kHost:
        return TakeNet(line);
      case Keyword::kPoint:
        if (inBossSection_) return TakePoint(line, boss_);
        if (!haveNode_) return Skip("Point line before any node");
        return TakePoint(line, node_);
      case Keyword::kUnknown:
        Warn("unknown keyword '" + std::string(line.keywordText) + "': read as a plain node");
        [[fallthrough]];
      default:
        if (inBossSection_) return TakePoint(line, boss_);
        return TakeNode(line);
    }
  }

  // At the end of the list.
  void Finish() {
    if (damaged_) EndDamaged(true);
  }

 private:
  // A line that opens others (a zone, a region's own nodes, a net, a boss's
  // points, a node's points) whose place cannot be known: the lines below it
  // are skipped, up to the next line of rank endsAt or higher, rather than
  // filed under the zone, net, boss or node before it. One warning, when the
  // skipping ends, names the line and counts them.
  struct Damaged {
    std::uint32_t line = 0;
    std::string reason;
    int endsAt = kNodeRank;
    const char* upTo = "";  // what ends the skipping, for the warning
    const char* note = "";  // what else follows from the damage, for the warning
    bool warn = true;       // false: the reason was given once for all such lines
    std::uint32_t skipped = 0;
  };

  void Warn(const std::string& reason) const { WarnAt(lineNumber_, reason); }

  void WarnAt(std::uint32_t lineNumber, const std::string& reason) const {
    warn_(std::string(fileName_) + ":" + std::to_string(lineNumber) + ": " + reason);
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

  void OpenDamaged(std::string reason, int endsAt, const char* upTo, const char* note = "", bool warn = true) {
    damaged_ = Damaged{lineNumber_, std::move(reason), endsAt, upTo, note, warn, 0};
  }

  void SkipBelowDamaged() {
    ++damaged_->skipped;
    ++summary_.skippedLines;
    if (damaged_->warn) ++summary_.skippedBelowDamaged;
  }

  void EndDamaged(bool atEndOfList) {
    const Damaged damaged = std::move(*damaged_);
    damaged_.reset();
    if (!damaged.warn) return;
    std::string text = damaged.reason;
    if (damaged.skipped > 0) {
      text += "; its " + std::to_string(damaged.skipped) + (damaged.skipped == 1 ? " line" : " lines") + " up to " +
              (atEndOfList ? std::string("the end of the list") : std::string("the next ") + damaged.upTo) + " skipped";
    }
    WarnAt(damaged.line, text + damaged.note);
  }

  // A line that cannot be read or names an impossible number: skipped, and
  // if it opens others, they are skipped with it.
  void TakeDamaged(const NodelistLine& line, std::string reason) {
    ++summary_.skippedLines;
    switch (line.keyword) {
      case Keyword::kZone:
        inBossSection_ = haveNode_ = haveNet_ = false;
        return OpenDamaged(std::move(reason), kZoneRank, "zone");
      case Keyword::kRegion:
        // Its nets have numbers of their own: they stay, without a region.
        inBossSection_ = haveNode_ = haveNet_ = false;
        region_ = 0;
        return OpenDamaged(std::move(reason), kNetRank, "net", " (the nets below it are listed without a region)");
      case Keyword::kHost:
        inBossSection_ = haveNode_ = haveNet_ = false;
        return OpenDamaged(std::move(reason), kNetRank, "net");
      case Keyword::kBoss:
        inBossSection_ = haveNode_ = false;
        return OpenDamaged(std::move(reason), kNetRank, "Boss or net");
      case Keyword::kPoint:
        return Warn(reason);
      default:
        if (inBossSection_) return Warn(reason);  // one point of the boss
        haveNode_ = false;
        if (line.keyword != Keyword::kHub) return OpenDamaged(std::move(reason), kNodeRank, "node");
        // Its nodes are in the net all the same; only their hub is unknown.
        hub_ = 0;
        return OpenDamaged(std::move(reason), kNodeRank, "node", " (the nodes below it are listed without a hub)");
    }
  }

  // The lines up to the next Boss, Zone, Region or Host line are the boss's
  // points.
  void TakeBoss(const NodelistLine& line) {
    inBossSection_ = true;
    haveNode_ = false;
    NodeAddress boss = line.boss;
    if (!line.bossHasZone) {
      if (!NeedZone()) return OpenDamaged({}, kNetRank, "Boss or net", "", false);
      boss.zone = zone_;
    }
    if (boss.zone == 0) return TakeDamaged(line, "Boss address with zone 0");
    boss_ = boss;
  }

  void TakeZone(const NodelistLine& line) {
    if (line.number == 0) return TakeDamaged(line, "Zone 0 is not a zone");
    inBossSection_ = false;
    haveNode_ = false;
    zone_ = line.number;
    net_ = line.number;
    haveNet_ = true;
    region_ = 0;
    hub_ = 0;
    OpenNode(line, NodeAddress{zone_, net_, 0, 0}, kFlagZone);
  }

  void TakeNet(const NodelistLine& line) {
    if (line.number == 0) return TakeDamaged(line, "net number 0");
    inBossSection_ = false;
    haveNode_ = false;
    haveNet_ = false;
    if (!NeedZone()) return;
    const bool isRegion = line.keyword == Keyword::kRegion;
    net_ = line.number;
    haveNet_ = true;
    hub_ = 0;
    if (isRegion) region_ = line.number;
    OpenNode(line, NodeAddress{zone_, net_, 0, 0}, isRegion ? kFlagRegion : kFlagHost);
  }

  void TakeNode(const NodelistLine& line) {
    const bool isHub = line.keyword == Keyword::kHub;
    haveNode_ = false;
    if (zone_ == 0 && !NeedZone()) return;
    if (!haveNet_) return Skip("node line before any Zone, Region or Host line");
    if (line.number == 0) return TakeDamaged(line, "node number 0 is not a valid entry");
    if (isHub) hub_ = line.number;
    OpenNode(line, NodeAddress{zone_, net_, line.number, 0}, isHub ? kFlagHub : 0);
  }

  // A system whose Point lines may follow. A Zone, Region or Host line lists
  // a node (Z:N/0) like any other: its points are points like any other.
  void OpenNode(const NodelistLine& line, NodeAddress address, std::uint16_t flags) {
    node_ = address;
    haveNode_ = true;
    Add(line, address, flags);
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
  std::optional<Damaged> damaged_;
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
  state.Finish();
  summary.lines = lineNumber;
  return summary;
}

}  // namespace listgate::compiler
