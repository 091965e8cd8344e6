// A JAM netmail in the terms of the feature module (moduleapi/records.h), which
// knows *.MSG messages only, and a notice of the module's in JAM's terms.
//
// What the module is handed for a stored message:
//
//   module field     from the JAM header
//   from, to         SENDERNAME, RECEIVERNAME, cut to 35 bytes (the field keeps its NUL)
//   subject          SUBJECT, cut to 71 bytes
//   orig, dest       OADDRESS, DADDRESS (4D); the zone of our main address when
//                    the text has none, 0:0/0 of that zone when there is none
//   attr             the FTS-0001 word of the Attribute bits (jam/jam_attributes.h)
//   written          DateWritten
//   arrived          DateProcessed (when the tosser stored it), else DateWritten
//   text             INTL, FMPT and TOPT as a *.MSG message carries them, the
//                    kludge lines of the subfields (jam/jam_kludges.h; JAM bits
//                    without a place in the word as words of a FLAGS line), the
//                    stored text up to its first NUL, then SEEN-BY and PATH
//
// so that a notice quotes a JAM original just as it quotes a *.MSG one.
#ifndef LISTGATE_JAM_JAM_NETMAIL_H
#define LISTGATE_JAM_JAM_NETMAIL_H

#include <cstdint>
#include <string>
#include <string_view>

#include "jam/jam_records.h"
#include "jam/message_base.h"
#include "moduleapi/records.h"

namespace listgate::jam {

MessageHeader ModuleHeaderOf(const HeaderRecord& header, std::uint16_t ourZone);

// `moduleHeader` is ModuleHeaderOf(header): its addresses give the INTL,
// FMPT and TOPT lines.
std::string ModuleTextOf(const HeaderRecord& header, std::string_view storedText, const MessageHeader& moduleHeader);

// What identifies a message and what tossers never change: SENDERNAME,
// RECEIVERNAME, SUBJECT, DateWritten, the zone:net/node of OADDRESS and
// DADDRESS (not the points: readdressing removes one) and MSGID; for a
// message without a MSGID, the body of its stored text too
// (fidonet/message_body.h), so that two messages alike in every header field
// are told apart.
std::uint64_t Fingerprint(const HeaderRecord& header, std::string_view storedText);
// The header's part alone: the fingerprint as records of earlier versions
// hold it, and the whole of it for a message with a MSGID.
std::uint64_t Fingerprint(const HeaderRecord& header);
// The whole fingerprint from the header's part, when that is known already.
std::uint64_t Fingerprint(const HeaderRecord& header, std::string_view storedText, std::uint64_t headerPart);

// A new message for a notice the module wrote. Subfields: OADDRESS and
// DADDRESS with their points, SENDERNAME, RECEIVERNAME, SUBJECT (control
// characters shown as "@", fidonet/shown_text.h), MSGID
// "<orig> <serial, 8 hex digits>", then the kludges of the module's text as
// subfields (INTL, FMPT and TOPT dropped: the addresses say it). Attribute:
// Local and TypeNet, the JAM bits of the module's word and of FLAGS words.
// DateWritten: the module's stamp, else `now` as the local wall clock. Text:
// the rest of `body`, up to its first NUL.
NewMessage ComposeNotice(const MessageHeader& header, std::string_view body, std::uint32_t serial, std::time_t now);

// The stored header with the module's changes: the Attribute bits the
// FTS-0001 word has a place for taken from `attr`, the others kept; the
// point of DADDRESS set to `destPoint` (its domain kept). Nothing else moves.
HeaderRecord RewriteHeader(const HeaderRecord& header, std::uint32_t attr, std::uint16_t destPoint);

// A notice as the journal keeps it: its header record (jam/jam_records.h),
// then its text.
std::string EncodeNotice(const NewMessage& notice);
bool DecodeNotice(std::string_view bytes, NewMessage& notice);
// The same, its text a view of `bytes`.
bool DecodeNotice(std::string_view bytes, NewMessageView& notice);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_NETMAIL_H
