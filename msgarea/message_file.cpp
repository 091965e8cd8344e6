/*
 * Splits the bytes of a stored message into header, text and tail, joins them again, and derives
 * from these parts the module's header, notices, rewritten copies and fingerprints. All of it
 * works in memory; no file is touched. Addressing is spread over two places: net and node are
 * words of the raw header, while zones and points are read from the text's control lines through
 * ReadKludges. The overloads that take Kludges spare a second scan of the text, so the Kludges
 * passed must come from that same message.
 */
#include "msgarea/message_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fidonet/address.h"
#include "fidonet/fido_date.h"
#include "fidonet/fnv1a.h"
#include "fidonet/little_endian.h"
#include "fidonet/message_body.h"
#include "fidonet/shown_text.h"
#include "msgarea/kludges.h"

namespace listgate::msgarea {
namespace {

using fidonet::AddressText;
using fidonet::FormatFidoDate;
using fidonet::IsValidStamp;
using fidonet::ParseFidoDate;
using fidonet::StampOf;

// The header's 16-bit words, at their offsets.
std::uint16_t Word(const RawHeader& header, std::size_t offset) { return fidonet::LoadLe16(header.data() + offset); }
void SetWord(RawHeader& header, std::size_t offset, std::uint16_t value) {
  fidonet::StoreLe16(header.data() + offset, value);
}

// Copies `value` into a field of `width` bytes, cut to leave room for its NUL.
void StoreString(RawHeader& header, std::size_t offset, std::size_t width, std::string_view value) {
  // A 40-byte value for a 36-byte field keeps its first 35 bytes.
  const std::size_t length = std::min(value.size(), width - 1);
  // Clearing the whole field supplies the NUL and leaves no bytes of an earlier value behind it.
  std::memset(header.data() + offset, 0, width);
  if (length != 0) std::memcpy(header.data() + offset, value.data(), length);  // an empty view's data() may be null
}

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// The field up to its first NUL, within its width, where it stands.
std::string_view HeaderView(const RawHeader& header, std::size_t offset, std::size_t width) {
  const char* field = reinterpret_cast<const char*>(header.data() + offset);
  return std::string_view(field, strnlen(field, width));
}

// Tells whether the two words at `offset` can be a date stamp. The top seven bits of the date
// count years from 1980, so 10 means 1990 or later: a date word below 5120 (10 << 9) fails, which
// keeps small numbers in these bytes from passing as dates.
bool IsStampPair(const RawHeader& header, std::size_t offset) {
  const DateStamp stamp{Word(header, offset), Word(header, offset + 2)};
  return IsValidStamp(stamp) && (stamp.date >> 9) >= 10;
}

void Mix(std::uint64_t& hash, std::string_view bytes) {
  hash = fidonet::Fnv1a64(bytes, hash);
  hash = fidonet::Fnv1a64("\xFF", hash);  // separates fields, so "ab","c" and "a","bc" differ
}

}  // namespace

// On false, `reason` says why and `message` is untouched, as both size checks come before the
// first copy.
bool ParseStoredMessage(std::span<const std::uint8_t> bytes, StoredMessage& message, std::string& reason) {
  if (bytes.size() < kHeaderSize) {
    reason = "shorter than a message header (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  if (bytes.size() > kMaxMessageFileSize) {
    reason = "larger than " + std::to_string(kMaxMessageFileSize) + " bytes";
    return false;
  }
  std::copy_n(bytes.begin(), kHeaderSize, message.header.begin());
  // memchr and whole copies: a search and a copy a byte at a time cost more
  // than the rest of the read.
  const char* const textBegin = reinterpret_cast<const char*>(bytes.data()) + kHeaderSize;
  const std::size_t room = bytes.size() - kHeaderSize;
  const void* const nul = room == 0 ? nullptr : std::memchr(textBegin, 0, room);
  // Without a NUL the text runs to the end of the file and the tail is empty.
  const std::size_t textSize = nul == nullptr ? room : static_cast<std::size_t>(static_cast<const char*>(nul) - textBegin);
  message.text.assign(textBegin, textSize);
  // The tail starts with the NUL itself and keeps whatever follows it. After the header, "Hi" and
  // two NULs give a text of 2 bytes and a tail of 2, so that SerializeStoredMessage gives back the
  // same bytes.
  message.tail.assign(textBegin + textSize, room - textSize);
  return true;
}

std::vector<std::uint8_t> SerializeStoredMessage(const StoredMessage& message) {
  std::vector<std::uint8_t> bytes(message.header.size() + message.text.size() + message.tail.size());
  std::uint8_t* at = std::copy(message.header.begin(), message.header.end(), bytes.data());
  at = std::copy_n(reinterpret_cast<const std::uint8_t*>(message.text.data()), message.text.size(), at);
  std::copy(message.tail.begin(), message.tail.end(), at);
  return bytes;
}

std::string HeaderString(const RawHeader& header, std::size_t offset, std::size_t width) {
  const char* field = reinterpret_cast<const char*>(header.data() + offset);
  return std::string(field, strnlen(field, width));
}

// Both pairs must pass; one plausible stamp alone does not count.
bool HasDateStamps(const RawHeader& header) {
  return IsStampPair(header, kWrittenStampOffset) && IsStampPair(header, kArrivedStampOffset);
}

MessageHeader ModuleHeaderOf(const StoredMessage& message, std::uint16_t ourZone, std::time_t arrivedAt) {
  return ModuleHeaderOf(message, ReadKludges(message.text), ourZone, arrivedAt);
}

MessageHeader ModuleHeaderOf(const StoredMessage& message, const Kludges& kludges, std::uint16_t ourZone,
                             std::time_t arrivedAt) {
  const RawHeader& raw = message.header;
  // Zeroed first: the copies below write no NUL of their own and rely on the zeros behind them.
  MessageHeader header{};
  header.attr = Word(raw, kAttributeOffset);
  // The fields are as wide as the module's; a name that fills its field is
  // cut by one byte, so that the module's copy always ends in NUL.
  static_assert(sizeof header.from == kFromSize && sizeof header.to == kToSize &&
                sizeof header.subject == kSubjectSize);
  const std::string_view from = HeaderView(raw, kFromOffset, kFromSize);
  const std::string_view to = HeaderView(raw, kToOffset, kToSize);
  const std::string_view subject = HeaderView(raw, kSubjectOffset, kSubjectSize);
  std::memcpy(header.from, from.data(), std::min(from.size(), sizeof header.from - 1));
  std::memcpy(header.to, to.data(), std::min(to.size(), sizeof header.to - 1));
  std::memcpy(header.subject, subject.data(), std::min(subject.size(), sizeof header.subject - 1));

  // Only the zone is taken from INTL, with ours as the fallback; net and node come from the header
  // words even if INTL names others.
  header.orig.zone = kludges.intlOrig ? kludges.intlOrig->zone : ourZone;
  header.orig.net = Word(raw, kOrigNetOffset);
  header.orig.node = Word(raw, kOrigNodeOffset);
  header.orig.point = kludges.fromPoint;
  header.dest.zone = kludges.intlDest ? kludges.intlDest->zone : ourZone;
  header.dest.net = Word(raw, kDestNetOffset);
  header.dest.node = Word(raw, kDestNodeOffset);
  header.dest.point = kludges.toPoint;

  if (HasDateStamps(raw)) {
    header.written = DateStamp{Word(raw, kWrittenStampOffset), Word(raw, kWrittenStampOffset + 2)};
    header.arrived = DateStamp{Word(raw, kArrivedStampOffset), Word(raw, kArrivedStampOffset + 2)};
  } else {
    // Without stamps the caller's time stands for the arrival, and the DateTime text gives the
    // time of writing. Text that is no date falls back to the arrival, so this must be set first.
    header.arrived = StampOf(arrivedAt);
    header.written = ParseFidoDate(HeaderString(raw, kDateTimeOffset, kDateTimeSize)).value_or(header.arrived);
  }
  return header;
}

StoredMessage ComposeNotice(const MessageHeader& header, std::string_view body, std::uint32_t serial,
                            std::time_t now) {
  StoredMessage message;
  RawHeader& raw = message.header;
  // A name may be a stranger's (the addressee of a return notice): stored
  // with its control characters shown, whatever the module passed.
  StoreString(raw, kFromOffset, kFromSize, fidonet::ShownText(FieldText(header.from)));
  StoreString(raw, kToOffset, kToSize, fidonet::ShownText(FieldText(header.to)));
  StoreString(raw, kSubjectOffset, kSubjectSize, fidonet::ShownText(FieldText(header.subject)));
  // The module's stamp, else the clock's; a clock outside the years a
  // DateTime can show gives the first moment it can.
  std::optional<std::string> date = FormatFidoDate(header.written);
  if (!date) date = FormatFidoDate(StampOf(now));
  if (!date) date = fidonet::kFirstFidoDate;
  StoreString(raw, kDateTimeOffset, kDateTimeSize, *date);
  SetWord(raw, kDestNodeOffset, header.dest.node);
  SetWord(raw, kOrigNodeOffset, header.orig.node);
  SetWord(raw, kOrigNetOffset, header.orig.net);
  SetWord(raw, kDestNetOffset, header.dest.net);
  SetWord(raw, kDestZoneOffset, header.dest.zone);
  SetWord(raw, kOrigZoneOffset, header.orig.zone);
  SetWord(raw, kDestPointOffset, header.dest.point);
  SetWord(raw, kOrigPointOffset, header.orig.point);
  // The stored attribute word has 16 bits; higher bits of the module's value are dropped.
  SetWord(raw, kAttributeOffset, static_cast<std::uint16_t>(header.attr & 0xFFFFu));

  // INTL carries no points, so they are zeroed here; they follow in FMPT and TOPT, left out when 0
  // because ReadKludges takes an absent line as point 0.
  const NodeAddress destNode{header.dest.zone, header.dest.net, header.dest.node, 0};
  const NodeAddress origNode{header.orig.zone, header.orig.net, header.orig.node, 0};
  std::string& text = message.text;
  text = "\x01INTL " + AddressText(destNode) + " " + AddressText(origNode) + "\r";
  if (header.orig.point != 0) text += "\x01" "FMPT " + std::to_string(header.orig.point) + "\r";
  if (header.dest.point != 0) text += "\x01TOPT " + std::to_string(header.dest.point) + "\r";
  // Eight hex digits and the NUL; serial 255 is written as "000000ff".
  char serialText[9];
  std::snprintf(serialText, sizeof serialText, "%08x", serial);
  text += "\x01MSGID: " + AddressText(header.orig) + " " + serialText + "\r";
  // The body's last piece ends with its NUL; the file's NUL is the tail's.
  text.append(body.substr(0, body.find('\0')));
  return message;
}

// Returns a copy with a new attribute word and destination point. When the point is unchanged, the
// text stays byte for byte as it was.
StoredMessage RewriteStored(const StoredMessage& message, std::uint32_t attr, std::uint16_t destPoint) {
  StoredMessage rewritten = message;
  SetWord(rewritten.header, kAttributeOffset, static_cast<std::uint16_t>(attr & 0xFFFFu));
  const std::uint16_t storedPoint = ReadKludges(message.text).toPoint;
  if (destPoint != storedPoint) {
    rewritten.text = WithDestPoint(message.text, destPoint);
    // The header's point word follows only if the bytes are not date stamps and the word agreed
    // with TOPT before. With TOPT 5 and word 5, a change to 0 removes the line and clears the
    // word; a word of 7 would stay.
    if (!HasDateStamps(message.header) && Word(message.header, kDestPointOffset) == storedPoint) {
      SetWord(rewritten.header, kDestPointOffset, destPoint);
    }
  }
  return rewritten;
}

// Recognised by four zero net and node words and an empty text; the tail is not looked at.
bool IsHighWaterRecord(const StoredMessage& message) {
  for (const std::size_t offset : {kDestNodeOffset, kOrigNodeOffset, kOrigNetOffset, kDestNetOffset}) {
    if (Word(message.header, offset) != 0) return false;
  }
  return message.text.empty();
}

namespace {

// Hashes names, subject, DateTime text, net and node words and MSGID. The attribute word and the
// header's point words stay out, so RewriteStored does not change this value. The fields and their
// order are part of the result: altering either gives messages other fingerprints than those
// computed before.
std::uint64_t HeaderFingerprint(const StoredMessage& message, std::string_view msgid) {
  std::uint64_t hash = fidonet::kFnv1aStart;
  const RawHeader& raw = message.header;
  Mix(hash, HeaderView(raw, kFromOffset, kFromSize));
  Mix(hash, HeaderView(raw, kToOffset, kToSize));
  Mix(hash, HeaderView(raw, kSubjectOffset, kSubjectSize));
  Mix(hash, HeaderView(raw, kDateTimeOffset, kDateTimeSize));
  for (const std::size_t offset : {kDestNodeOffset, kOrigNodeOffset, kOrigNetOffset, kDestNetOffset}) {
    // The two stored bytes are hashed as they stand, so the result does not depend on the
    // machine's byte order.
    Mix(hash, std::string_view(reinterpret_cast<const char*>(raw.data() + offset), 2));
  }
  Mix(hash, msgid);
  return hash;
}

}  // namespace

std::uint64_t Fingerprint(const StoredMessage& message) { return Fingerprint(message, ReadKludges(message.text)); }

std::uint64_t Fingerprint(const StoredMessage& message, const Kludges& kludges) {
  const std::uint64_t hash = HeaderFingerprint(message, kludges.msgid);
  // A MSGID is unique; without one, two messages alike in every header field
  // differ in their body, if at all.
  return kludges.msgid.empty() ? fidonet::MixBody(message.text, hash) : hash;
}

std::uint64_t EarlierFingerprint(const StoredMessage& message) {
  return EarlierFingerprint(message, ReadKludges(message.text));
}

// The header's hash without the body. It equals Fingerprint for a message with a MSGID; without
// one, two messages that differ only in their body get the same value here.
std::uint64_t EarlierFingerprint(const StoredMessage& message, const Kludges& kludges) {
  return HeaderFingerprint(message, kludges.msgid);
}

}  // namespace listgate::msgarea
