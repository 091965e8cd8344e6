// One *.MSG message file: the 190-byte header and the text after it.
//
//   Off Size Field                        Off Size Field
//     0  36  fromUserName (NUL inside)    172   2  origNet
//    36  36  toUserName                   174   2  destNet
//    72  72  subject                      176   8  destZone origZone destPoint origPoint
//   144  20  DateTime "DD Mon YY  HH:MM:SS"          or two DOS stamps: written, arrived
//   164   2  timesRead                    184   2  replyTo (in 1.msg: the high-water mark)
//   166   2  destNode                     186   2  attribute word
//   168   2  origNode                     188   2  nextReply
//   170   2  cost                         190   …  text, to the first NUL or the end
//
// All numbers are little-endian 16-bit words; strings are read only up to
// their first NUL and within their width.
#ifndef LISTGATE_MSGAREA_MESSAGE_FILE_H
#define LISTGATE_MSGAREA_MESSAGE_FILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moduleapi/records.h"
#include "msgarea/kludges.h"

namespace listgate::msgarea {

inline constexpr std::size_t kHeaderSize = 190;
inline constexpr std::size_t kFromOffset = 0, kFromSize = 36;
inline constexpr std::size_t kToOffset = 36, kToSize = 36;
inline constexpr std::size_t kSubjectOffset = 72, kSubjectSize = 72;
inline constexpr std::size_t kDateTimeOffset = 144, kDateTimeSize = 20;
inline constexpr std::size_t kDestNodeOffset = 166, kOrigNodeOffset = 168;
inline constexpr std::size_t kOrigNetOffset = 172, kDestNetOffset = 174;
inline constexpr std::size_t kDestZoneOffset = 176, kOrigZoneOffset = 178;
inline constexpr std::size_t kDestPointOffset = 180, kOrigPointOffset = 182;
inline constexpr std::size_t kWrittenStampOffset = 176, kArrivedStampOffset = 180;
inline constexpr std::size_t kReplyToOffset = 184, kAttributeOffset = 186;

// The largest message file the area reads, and so the largest it writes: a
// file larger than this is taken for damage, not for a message.
inline constexpr std::size_t kMaxMessageFileSize = 4u * 1024 * 1024;
// The most ComposeNotice puts before the module's text: INTL (42 bytes at
// most), FMPT and TOPT (12 each) and MSGID (41).
inline constexpr std::size_t kMaxNoticeKludgesSize = 128;
// The most a module's notice may hold (its pieces joined, NUL included), so
// that the file it becomes is one the area reads back: header, control lines,
// text and NUL within kMaxMessageFileSize.
inline constexpr std::size_t kMaxNoticeSize = kMaxMessageFileSize - kHeaderSize - kMaxNoticeKludgesSize;

using RawHeader = std::array<std::uint8_t, kHeaderSize>;

// A message file as it is stored.
struct StoredMessage {
  RawHeader header{};
  std::string text;  // from offset 190 to the first NUL or the end of the file
  // What follows the text as stored: its NUL and whatever a tool left after
  // it (empty for a file without a NUL). Never handed to the module, no part
  // of the fingerprint; a rewrite puts it back as it was.
  std::string tail = std::string(1, '\0');
};

// Splits the bytes of a file; false (and a reason) for bytes that hold no
// message: shorter than a header, or larger than kMaxMessageFileSize.
bool ParseStoredMessage(std::span<const std::uint8_t> bytes, StoredMessage& message, std::string& reason);

// Header, text and tail: the bytes of the file as they were read, or, for a
// message composed here, its text and one NUL.
std::vector<std::uint8_t> SerializeStoredMessage(const StoredMessage& message);

// The field up to its first NUL, within its width.
std::string HeaderString(const RawHeader& header, std::size_t offset, std::size_t width);

// Whether bytes 176-183 hold the two DOS stamps rather than zones and points:
// both date words name a day of 1990 or later and both time words a valid time.
// (A zone number would have to exceed 5120 to pass for such a date.)
bool HasDateStamps(const RawHeader& header);

// The header the module is handed: names and subject within their fields, 4D
// addresses from INTL/FMPT/TOPT with `ourZone` as the default zone, the
// attribute word, and dates (the stamps when the header has them, else
// DateTime and the file's time `arrivedAt`).
MessageHeader ModuleHeaderOf(const StoredMessage& message, std::uint16_t ourZone, std::time_t arrivedAt);
// The same, with the text's control lines read already (ReadKludges).
MessageHeader ModuleHeaderOf(const StoredMessage& message, const Kludges& kludges, std::uint16_t ourZone,
                             std::time_t arrivedAt);

// A new message for a notice the module wrote: the header built from the
// module's record (zones and points in bytes 176-183; control characters of
// names and subject shown as "@", fidonet/shown_text.h), then INTL, FMPT/TOPT
// for non-zero points, MSGID with `serial`, then `body` as given. The file
// ends with exactly one NUL after the body's text.
StoredMessage ComposeNotice(const MessageHeader& header, std::string_view body, std::uint32_t serial,
                            std::time_t now);

// The stored message with the module's changes: the attribute word (low 16
// bits of `attr`) and, when `destPoint` differs from the TOPT point, the TOPT
// line (removed for point 0) and, in a header with zones and points, its
// destPoint. The rest of the stored text, and its tail, stay as they were.
StoredMessage RewriteStored(const StoredMessage& message, std::uint32_t attr, std::uint16_t destPoint);

// Whether the message is a high-water record, as CrashMail keeps one in
// 1.msg (from "CrashMail II" to "All", subject "HighWater mark", the mark in
// replyTo): the net and node numbers of both ends are 0, and there is no
// text. The shape decides, not the file's name nor the words in the header,
// which tools write as they like: a file with no address and no text has
// nothing to screen or deliver, while a netmail that a tosser such as husky's
// hpt stores as 1.msg has its addresses, and is screened like any message.
bool IsHighWaterRecord(const StoredMessage& message);

// A fingerprint of what identifies a message and what tossers never change:
// names, subject, DateTime, header net/node numbers and the MSGID line; for a
// message without a MSGID, its body too (fidonet/message_body.h), so that
// two messages alike in every header field are told apart.
std::uint64_t Fingerprint(const StoredMessage& message);
std::uint64_t Fingerprint(const StoredMessage& message, const Kludges& kludges);
// The fingerprint as records of earlier versions hold it: without the body.
// The same as Fingerprint for a message with a MSGID.
std::uint64_t EarlierFingerprint(const StoredMessage& message);
std::uint64_t EarlierFingerprint(const StoredMessage& message, const Kludges& kludges);

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_MESSAGE_FILE_H
