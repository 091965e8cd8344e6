#include "jam/jam_netmail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fidonet/address.h"
#include "fidonet/fnv1a.h"
#include "fidonet/message_body.h"
#include "fidonet/little_endian.h"
#include "fidonet/shown_text.h"
#include "jam/jam_address.h"
#include "jam/jam_attributes.h"
#include "jam/jam_kludges.h"
#include "jam/jam_layout.h"
#include "jam/jam_time.h"

namespace listgate::jam {
namespace {

template <std::size_t N>
void CopyCut(char (&field)[N], std::string_view text) {
  // An absent subfield is an empty view whose data() may be null.
  if (text.empty()) return;
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The address of an OADDRESS or DADDRESS text; a text without a zone (which
// JAM does not allow, but some writers leave) takes ours.
NodeAddress AddressOf(std::string_view text, std::uint16_t ourZone) {
  const std::optional<fidonet::AddressParts> parts = fidonet::ReadAddressParts(TrimBlanks(text));
  if (!parts) return NodeAddress{ourZone, 0, 0, 0};
  NodeAddress address = parts->address;
  if (!parts->hasZone) address.zone = ourZone;
  return address;
}

void Mix(std::uint64_t& hash, std::string_view bytes) {
  hash = fidonet::Fnv1a64(bytes, hash);
  hash = fidonet::Fnv1a64("\xFF", hash);  // separates fields, so "ab","c" and "a","bc" differ
}

// Mixes zone:net/node of an address subfield, as text; the text itself when
// it is no address.
void MixNodePart(std::uint64_t& hash, std::string_view text) {
  const std::optional<fidonet::AddressParts> parts = fidonet::ReadAddressParts(TrimBlanks(text));
  Mix(hash, parts ? fidonet::NodeChars(parts->address).view() : text);
}

}  // namespace

MessageHeader ModuleHeaderOf(const HeaderRecord& header, std::uint16_t ourZone) {
  MessageHeader module{};
  CopyCut(module.from, header.First(kSubfieldSenderName));
  CopyCut(module.to, header.First(kSubfieldReceiverName));
  CopyCut(module.subject, header.First(kSubfieldSubject));
  module.orig = AddressOf(header.First(kSubfieldOAddress), ourZone);
  module.dest = AddressOf(header.First(kSubfieldDAddress), ourZone);
  module.attr = FtsAttributesOf(header.fixed.attribute);
  module.written = StampOfJamTime(header.fixed.dateWritten);
  module.arrived = StampOfJamTime(header.fixed.dateProcessed != 0 ? header.fixed.dateProcessed
                                                                   : header.fixed.dateWritten);
  return module;
}

std::string ModuleTextOf(const HeaderRecord& header, std::string_view storedText, const MessageHeader& moduleHeader) {
  const NodeAddress orig = moduleHeader.orig, dest = moduleHeader.dest;
  std::string text = "\x01INTL ";
  text += fidonet::NodeChars(dest).view();
  text += ' ';
  text += fidonet::NodeChars(orig).view();
  text += '\r';
  if (orig.point != 0) text += "\x01" "FMPT " + std::to_string(orig.point) + "\r";
  if (dest.point != 0) text += "\x01TOPT " + std::to_string(dest.point) + "\r";
  const KludgeLines lines = KludgeLinesOf(header);
  text += lines.head;
  const std::string_view body = storedText.substr(0, storedText.find('\0'));
  text += body;
  if (!lines.tail.empty() && !body.empty() && body.back() != '\r') text += '\r';
  text += lines.tail;
  return text;
}

std::uint64_t Fingerprint(const HeaderRecord& header) {
  std::uint64_t hash = fidonet::kFnv1aStart;
  Mix(hash, header.First(kSubfieldSenderName));
  Mix(hash, header.First(kSubfieldReceiverName));
  Mix(hash, header.First(kSubfieldSubject));
  std::uint8_t written[4];
  fidonet::StoreLe32(written, header.fixed.dateWritten);
  Mix(hash, std::string_view(reinterpret_cast<const char*>(written), sizeof written));
  MixNodePart(hash, header.First(kSubfieldOAddress));
  MixNodePart(hash, header.First(kSubfieldDAddress));
  Mix(hash, header.First(kSubfieldMsgId));
  return hash;
}

std::uint64_t Fingerprint(const HeaderRecord& header, std::string_view storedText) {
  return Fingerprint(header, storedText, Fingerprint(header));
}

std::uint64_t Fingerprint(const HeaderRecord& header, std::string_view storedText, std::uint64_t headerPart) {
  // A MSGID is unique; without one, two messages alike in every header field
  // differ in their body, if at all.
  return header.Has(kSubfieldMsgId) ? headerPart
                                    : fidonet::MixBody(storedText.substr(0, storedText.find('\0')), headerPart);
}

NewMessage ComposeNotice(const MessageHeader& header, std::string_view body, std::uint32_t serial, std::time_t now) {
  SplitText split = SplitKludges(body.substr(0, body.find('\0')));
  NewMessage notice;
  FixedHeader& fixed = notice.header.fixed;
  fixed.attribute = kAttrLocal | kAttrTypeNet | JamAttributesOf(static_cast<std::uint16_t>(header.attr & 0xFFFFu)) |
                    split.attributes;
  fixed.dateWritten = JamTimeOfStamp(header.written);
  if (fixed.dateWritten == 0) fixed.dateWritten = JamTimeOfLocal(now);
  char serialText[9];
  std::snprintf(serialText, sizeof serialText, "%08x", serial);
  notice.header.subfields = {
      {kSubfieldOAddress, 0, FormatJamAddress(header.orig)},
      {kSubfieldDAddress, 0, FormatJamAddress(header.dest)},
      // A name may be a stranger's (the addressee of a return notice):
      // stored with its control characters shown, whatever the module passed.
      {kSubfieldSenderName, 0, fidonet::ShownText(FieldText(header.from))},
      {kSubfieldReceiverName, 0, fidonet::ShownText(FieldText(header.to))},
      {kSubfieldSubject, 0, fidonet::ShownText(FieldText(header.subject))},
      {kSubfieldMsgId, 0, fidonet::AddressText(header.orig) + " " + serialText},
  };
  // Our MSGID is the notice's identity (the next run looks for it): one of
  // the module's own would stand beside it and be found instead.
  for (Subfield& subfield : split.subfields) {
    if (subfield.loId != kSubfieldMsgId) notice.header.subfields.push_back(std::move(subfield));
  }
  notice.text = std::move(split.text);
  return notice;
}

HeaderRecord RewriteHeader(const HeaderRecord& header, std::uint32_t attr, std::uint16_t destPoint) {
  HeaderRecord rewritten = header;
  const std::uint32_t inTheWord = JamAttributesOf(0xFFFF);
  rewritten.fixed.attribute = (header.fixed.attribute & ~inTheWord) |
                              JamAttributesOf(static_cast<std::uint16_t>(attr & 0xFFFFu));
  for (Subfield& subfield : rewritten.subfields) {
    if (subfield.loId != kSubfieldDAddress) continue;
    std::optional<JamAddress> dest = ParseJamAddress(subfield.data);
    if (dest && dest->address.point != destPoint) {
      dest->address.point = destPoint;
      subfield.data = FormatJamAddress(dest->address, dest->domain);
    }
    break;  // the first DADDRESS is the destination; others are copies
  }
  return rewritten;
}

std::string EncodeNotice(const NewMessage& notice) {
  const std::vector<std::uint8_t> header = EncodeHeaderRecord(notice.header);
  std::string bytes;
  bytes.reserve(header.size() + notice.text.size());  // held until the batch is done: no slack
  bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
  bytes += notice.text;
  return bytes;
}

bool DecodeNotice(std::string_view bytes, NewMessageView& notice) {
  const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::string reason;
  if (!DecodeHeaderRecord(raw, notice.header, reason)) return false;
  // The subfields were decoded from these bytes: their size fits.
  const auto headerSize = static_cast<std::size_t>(kFixedHeaderSize + SubfieldBytes(notice.header.subfields));
  notice.text = bytes.substr(headerSize);
  return true;
}

bool DecodeNotice(std::string_view bytes, NewMessage& notice) {
  NewMessageView view;
  if (!DecodeNotice(bytes, view)) return false;
  notice.header = std::move(view.header);
  notice.text.assign(view.text);
  return true;
}

}  // namespace listgate::jam
