#include "compiler/v7_data_writer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "fidonet/fnv1a.h"
#include "fidonet/little_endian.h"
#include "nodelist/packed_text.h"
#include "nodelist/v7_data_layout.h"

namespace listgate::compiler {
namespace {

using fidonet::AppendLe16;
using fidonet::AppendLe32;
using namespace nodelist::dat;
using nodelist::AppendPacked;
using nodelist::PackedSize;
using nodelist::dtp::kNoLink;
constexpr std::size_t kDatFixedSize = nodelist::dat::kFixedSize;
constexpr std::size_t kDtpHeaderSize = nodelist::dtp::kHeaderSize;
constexpr std::size_t kDtpTopLinkSize = nodelist::dtp::kTopLinkSize;
constexpr std::size_t kDtpAllFixSize = nodelist::dtp::kAllFixSize;
constexpr std::size_t kDtpAddFixSize = nodelist::dtp::kAddFixSize;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kChunk = 1 << 16;  // bytes handed to a sink at a time

using Systems = std::span<const ListedSystem* const>;

std::uint64_t KeyOf(const NodeAddress& a) {
  return (std::uint64_t{a.zone} << 48) | (std::uint64_t{a.net} << 32) | (std::uint64_t{a.node} << 16) | a.point;
}

std::string_view Cut(std::string_view text) { return text.substr(0, std::min(text.size(), kMaxDatNameLength)); }

bool IsPoint(const ListedSystem& s) { return (s.flags & kFlagPoint) != 0; }

// The address of the system one level up in the nodelist's tree: a point's
// boss, a node's hub or its net's host, a host's region or zone, a region's zone.
NodeAddress UplinkOf(const ListedSystem& s) {
  const NodeAddress a = s.address;
  if (a.point != 0) return {a.zone, a.net, a.node, 0};
  if ((s.flags & kFlagZone) != 0) return {0, 0, 0, 0};
  if ((s.flags & kFlagRegion) != 0) return {a.zone, a.zone, 0, 0};
  if ((s.flags & kFlagHost) != 0) return {a.zone, s.region != 0 ? s.region : a.zone, 0, 0};
  if ((s.flags & kFlagHub) == 0 && s.hub != 0 && s.hub != a.node) return {a.zone, a.net, s.hub, 0};
  return {a.zone, a.net, 0, 0};
}

// The links of the DTP, one row per system: the tree of uplinks and the
// chains of systems that share a sysop or a phone, each in index order. One
// array of rows rather than one array per field: it is filled and read
// system by system, and is one block of memory to map.
struct LinkRow {
  std::uint32_t firstDown = kNone;
  std::uint32_t lastDown = kNone;  // while building: where the next down is linked
  std::uint32_t nextSameLevel = kNone;
  std::uint32_t nextSameSysop = kNone;
  std::uint32_t nextSamePhone = kNone;
  std::uint16_t downs = 0;
  std::uint8_t sysopNumber = 0;
  std::uint8_t phoneNumber = 0;
};

struct Links {
  BigVector<LinkRow> rows;
  std::uint32_t topFirst = kNone;
  std::uint16_t topDowns = 0;
};


// Links each system to the next one with an equal text (sysop or phone) and
// numbers it within its chain from 1 (at most 255). An open-addressing table
// of chain ends keeps this to a few megabytes for 100,000 systems.
// `last` is the table, its size a power of two above twice the systems.
void ChainEqual(Systems systems, std::string_view (ListedSystem::*field)() const, BigVector<std::uint32_t>& last,
                BigVector<LinkRow>& rows, std::uint32_t LinkRow::*next, std::uint8_t LinkRow::*number) {
  std::fill(last.begin(), last.end(), kNone);
  const std::size_t mask = last.size() - 1;
  for (std::uint32_t i = 0; i < systems.size(); ++i) {
    const std::string_view text = (systems[i]->*field)();
    std::size_t slot = static_cast<std::size_t>(fidonet::Fnv1a64(text)) & mask;
    while (last[slot] != kNone && (systems[last[slot]]->*field)() != text) slot = (slot + 1) & mask;
    if (last[slot] == kNone) {
      rows[i].*number = 1;
    } else {
      rows[last[slot]].*next = i;
      rows[i].*number = static_cast<std::uint8_t>(std::min(rows[last[slot]].*number + 1, 255));
    }
    last[slot] = i;
  }
}

Links MakeLinks(Systems systems) {
  const std::size_t n = systems.size();
  Links links;
  links.rows.resize(n);
  BigVector<LinkRow>& rows = links.rows;

  const auto keyAt = [&](std::size_t i) { return KeyOf(systems[i]->address); };
  const auto lowerBound = [&](std::uint64_t key) {
    std::size_t low = 0, high = n;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (keyAt(middle) < key) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  };
  std::uint32_t topLast = kNone;
  std::size_t parent = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t up = KeyOf(UplinkOf(*systems[i]));
    // Most uplinks are the system just found again (a node's points, a net's
    // nodes): try it before searching.
    bool hasUplink = up != 0 && parent < i && keyAt(parent) == up;
    if (!hasUplink && up != 0) {
      parent = lowerBound(up);
      hasUplink = parent < n && keyAt(parent) == up && parent != i;
    }
    if (!hasUplink) {  // a zone, or a system whose uplink is not listed
      (topLast == kNone ? links.topFirst : rows[topLast].nextSameLevel) = i;
      topLast = i;
      if (links.topDowns < 0xFFFF) ++links.topDowns;
      continue;
    }
    LinkRow& uplink = rows[parent];
    (uplink.lastDown == kNone ? uplink.firstDown : rows[uplink.lastDown].nextSameLevel) = i;
    uplink.lastDown = i;
    if (uplink.downs < 0xFFFF) ++uplink.downs;
  }
  std::size_t capacity = 16;
  while (capacity < n * 2) capacity *= 2;
  BigVector<std::uint32_t> table(capacity);
  ChainEqual(systems, &ListedSystem::sysop, table, rows, &LinkRow::nextSameSysop, &LinkRow::sysopNumber);
  ChainEqual(systems, &ListedSystem::phone, table, rows, &LinkRow::nextSamePhone, &LinkRow::phoneNumber);
  return links;
}

std::size_t NamesLength(const ListedSystem& s) {
  return Cut(s.name()).size() + Cut(s.sysop()).size() + Cut(s.location()).size() + 8;
}

std::size_t DatSize(const ListedSystem& s) { return kDatFixedSize + s.phoneLength + PackedSize(NamesLength(s)); }

std::size_t DtpSize(const ListedSystem& s) {
  return kDtpAllFixSize + (IsPoint(s) ? 0 : kDtpAddFixSize) + 2 + s.rawLength + 1;
}

std::uint8_t Byte(std::size_t value) { return static_cast<std::uint8_t>(std::min<std::size_t>(value, 255)); }

// One record in the field order of nodelist/v7_data_layout.h.
void AppendDat(std::vector<std::uint8_t>& out, const ListedSystem& s, std::uint32_t dtpOffset, std::string& names) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string_view name = Cut(s.name()), sysop = Cut(s.sysop()), city = Cut(s.location()), phone = s.phone();
  names.assign(name);
  names.append(sysop);
  names.append(city);
  for (int shift = 28; shift >= 0; shift -= 4) names.push_back(kHex[(dtpOffset >> shift) & 0xFu]);
  AppendLe16(out, s.address.zone);
  AppendLe16(out, s.address.net);
  AppendLe16(out, s.address.node);
  AppendLe16(out, IsPoint(s) ? s.address.point : s.hub);
  AppendLe16(out, 0);  // call cost
  AppendLe16(out, 0);  // message fee
  AppendLe16(out, s.flags);
  out.push_back(0);  // modem type
  out.push_back(Byte(phone.size()));
  out.push_back(0);  // no password
  out.push_back(Byte(name.size()));
  out.push_back(Byte(sysop.size()));
  out.push_back(Byte(city.size()));
  out.push_back(Byte(PackedSize(names.size())));
  out.push_back(Byte(s.speed / 300));
  out.insert(out.end(), phone.begin(), phone.end());
  AppendPacked(out, names);
}

// Collects bytes and hands them on in chunks of about kChunk.
class ChunkWriter {
 public:
  explicit ChunkWriter(const ByteSink& sink) : sink_(sink) { buffer_.reserve(kChunk + 4096); }
  std::vector<std::uint8_t>& buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= kChunk) Flush();
  }
  void Flush() {
    if (!buffer_.empty()) sink_(buffer_);
    buffer_.clear();
  }

 private:
  const ByteSink& sink_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

V7DataSizes MeasureV7Data(Systems systems) {
  V7DataSizes sizes;
  sizes.dtp = kDtpHeaderSize + kDtpTopLinkSize;
  for (const ListedSystem* s : systems) {
    sizes.dat += DatSize(*s);
    sizes.dtp += DtpSize(*s);
  }
  return sizes;
}

BigVector<std::uint32_t> WriteV7Data(Systems systems, const ByteSink& datSink, const ByteSink& dtpSink) {
  const std::size_t n = systems.size();
  BigVector<std::uint32_t> datOffsets(n);
  std::uint64_t datSize = 0;
  for (std::size_t i = 0; i < n; ++i) {
    datOffsets[i] = static_cast<std::uint32_t>(datSize);
    datSize += DatSize(*systems[i]);
  }
  const Links links = MakeLinks(systems);
  const auto datLink = [&](std::uint32_t index) { return index == kNone ? kNoLink : datOffsets[index]; };

  ChunkWriter dat(datSink);
  std::string names;
  std::uint64_t dtpOffset = kDtpHeaderSize + kDtpTopLinkSize;
  for (std::size_t i = 0; i < n; ++i) {
    AppendDat(dat.buffer(), *systems[i], static_cast<std::uint32_t>(dtpOffset), names);
    dtpOffset += DtpSize(*systems[i]);
    dat.MaybeFlush();
  }
  dat.Flush();

  ChunkWriter dtpWriter(dtpSink);
  std::vector<std::uint8_t>& dtp = dtpWriter.buffer();
  AppendLe16(dtp, kDtpHeaderSize);
  dtp.push_back(0);  // version
  dtp.push_back(kDtpAllFixSize);
  dtp.push_back(kDtpAddFixSize);
  AppendLe16(dtp, links.topDowns);
  AppendLe32(dtp, datLink(links.topFirst));
  const ListedSystem* lastNode = nullptr;  // a point's boss comes right before its points
  for (std::size_t i = 0; i < n; ++i) {
    const ListedSystem& s = *systems[i];
    const LinkRow& row = links.rows[i];
    if (!IsPoint(s)) lastNode = &s;
    // A point is routed through its boss: it carries the boss's region and
    // hub, as V7+ readers expect (0/0 when the boss is not listed).
    const bool bossListed = IsPoint(s) && lastNode != nullptr && lastNode->address.zone == s.address.zone &&
                            lastNode->address.net == s.address.net && lastNode->address.node == s.address.node;
    const ListedSystem& place = bossListed ? *lastNode : s;
    AppendLe16(dtp, IsPoint(s) && !bossListed ? std::uint16_t{0} : place.region);
    AppendLe16(dtp, IsPoint(s) && !bossListed ? std::uint16_t{0} : place.hub);
    AppendLe32(dtp, datLink(row.nextSameSysop));
    AppendLe32(dtp, datLink(row.nextSamePhone));
    AppendLe32(dtp, datLink(row.nextSameLevel));
    dtp.push_back(row.sysopNumber);
    dtp.push_back(row.phoneNumber);
    if (!IsPoint(s)) {
      AppendLe16(dtp, row.downs);
      AppendLe32(dtp, datLink(row.firstDown));
    }
    AppendLe16(dtp, static_cast<std::uint16_t>(s.rawLength + 1));
    dtp.insert(dtp.end(), s.raw, s.raw + s.rawLength);
    dtp.push_back(0);
    dtpWriter.MaybeFlush();
  }
  dtpWriter.Flush();
  return datOffsets;
}

}  // namespace listgate::compiler
