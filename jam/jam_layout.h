// Where every field of a JAM message base lies, and what its values mean.
//
// This header and jam_records.cpp are the only places that know JAM byte
// positions. All integers are little-endian and unsigned, with no padding
// anywhere, so most 4-byte fields sit at offsets that are not multiples of
// four; they are loaded through fidonet/little_endian.h, byte by byte.
//
// <base>.jhr: the base header block, then message headers
//
//   Off  Size  Field         Meaning
//     0     4  Signature     "JAM" and a NUL: 4A 41 4D 00
//     4     4  DateCreated   Unix time the base was made (real UTC)
//     8     4  ModCounter    raised by every change to the base; wraps to 0
//    12     4  ActiveMsgs    messages not deleted
//    16     4  PasswordCRC   CRC of the area password; ffffffff for none
//    20     4  BaseMsgNum    number of the message in .jdx slot 0 (1 when new)
//    24  1000  reserved      zeros
//  1024     …  message headers, each a fixed part and its subfields
//
// A message header: the 76-byte fixed part, then SubfieldLen bytes of subfields
//
//   Off  Size  Field          Off  Size  Field
//     0     4  Signature       40     4  DateReceived
//     4     2  Revision (1)    44     4  DateProcessed
//     6     2  ReservedWord    48     4  MessageNumber
//     8     4  SubfieldLen     52     4  Attribute
//    12     4  TimesRead       56     4  Attribute2 (0)
//    16     4  MSGIDcrc        60     4  TxtOffset (into .jdt)
//    20     4  REPLYcrc        64     4  TxtLen
//    24     4  ReplyTo         68     4  PasswordCRC
//    28     4  Reply1st        72     4  Cost
//    32     4  ReplyNext
//    36     4  DateWritten
//
// A subfield: an 8-byte head, then DatLen bytes of data (no NUL). Subfields
// follow one another until SubfieldLen bytes are used; there is no end mark.
//
//   Off  Size  Field
//     0     2  LoID (what the data is, kSubfield* below)
//     2     2  HiID (0)
//     4     4  DatLen
//     8     …  data
//
// <base>.jdx: one 8-byte record per message number; slot i holds number
// BaseMsgNum + i. Both fields ffffffff: that number has no header (deleted).
//
//   Off  Size  Field
//     0     4  UserCRC    CRC of the lower-cased RECEIVERNAME; ffffffff for none
//     4     4  HdrOffset  where the message header starts in .jhr
//
// <base>.jdt holds the texts, one after another, lines ending in CR.
// <base>.jlr holds lastread records; we create it empty and never touch it.
#ifndef LISTGATE_JAM_JAM_LAYOUT_H
#define LISTGATE_JAM_JAM_LAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace listgate::jam {

inline constexpr std::array<std::uint8_t, 4> kSignature = {0x4A, 0x41, 0x4D, 0x00};
inline constexpr std::uint16_t kRevision = 1;
// "None" in every CRC field, and both fields of a deleted .jdx slot.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// --- The base header block ----------------------------------------------------
inline constexpr std::size_t kBaseHeaderSize = 1024;
inline constexpr std::size_t kBaseSignatureOffset = 0;
inline constexpr std::size_t kDateCreatedOffset = 4;
inline constexpr std::size_t kModCounterOffset = 8;
inline constexpr std::size_t kActiveMsgsOffset = 12;
inline constexpr std::size_t kBasePasswordCrcOffset = 16;
inline constexpr std::size_t kBaseMsgNumOffset = 20;
// The fields end here; the reserved rest of the block is never rewritten.
inline constexpr std::size_t kBaseFieldsSize = 24;

// --- The fixed part of a message header -----------------------------------------
inline constexpr std::size_t kFixedHeaderSize = 76;
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kRevisionOffset = 4;
inline constexpr std::size_t kReservedWordOffset = 6;
inline constexpr std::size_t kSubfieldLenOffset = 8;
inline constexpr std::size_t kTimesReadOffset = 12;
inline constexpr std::size_t kMsgIdCrcOffset = 16;
inline constexpr std::size_t kReplyCrcOffset = 20;
inline constexpr std::size_t kReplyToOffset = 24;
inline constexpr std::size_t kReply1stOffset = 28;
inline constexpr std::size_t kReplyNextOffset = 32;
inline constexpr std::size_t kDateWrittenOffset = 36;
inline constexpr std::size_t kDateReceivedOffset = 40;
inline constexpr std::size_t kDateProcessedOffset = 44;
inline constexpr std::size_t kMessageNumberOffset = 48;
inline constexpr std::size_t kAttributeOffset = 52;
inline constexpr std::size_t kAttribute2Offset = 56;
inline constexpr std::size_t kTxtOffsetOffset = 60;
inline constexpr std::size_t kTxtLenOffset = 64;
inline constexpr std::size_t kPasswordCrcOffset = 68;
inline constexpr std::size_t kCostOffset = 72;

// --- A subfield's head ------------------------------------------------------------
inline constexpr std::size_t kSubfieldHeadSize = 8;
inline constexpr std::size_t kLoIdOffset = 0;
inline constexpr std::size_t kHiIdOffset = 2;
inline constexpr std::size_t kDatLenOffset = 4;

// --- An index record ---------------------------------------------------------------
inline constexpr std::size_t kIndexRecordSize = 8;
inline constexpr std::size_t kUserCrcOffset = 0;
inline constexpr std::size_t kHdrOffsetOffset = 4;

// --- Limits we hold the bytes of a base to -----------------------------------------
// Subfields of one header: far more than any netmail carries (names, addresses
// and kludges of at most a few hundred bytes each, a PATH of a few KiB); a
// larger SubfieldLen is damage, and no reader should allocate it.
inline constexpr std::uint32_t kMaxSubfieldLen = 1u << 20;
// Text of one message; larger is taken for damage, not for netmail.
inline constexpr std::uint32_t kMaxTxtLen = 16u << 20;
// The index read whole when the numbers are listed: 32 Mi messages.
inline constexpr std::uint64_t kMaxIndexBytes = 256ull << 20;

// --- Message attributes (fixed header offset 52), by their JAM names ----------------
inline constexpr std::uint32_t kAttrLocal = 0x00000001;        // written on this system
inline constexpr std::uint32_t kAttrInTransit = 0x00000002;
inline constexpr std::uint32_t kAttrPrivate = 0x00000004;
inline constexpr std::uint32_t kAttrRead = 0x00000008;         // read by the addressee
inline constexpr std::uint32_t kAttrSent = 0x00000010;
inline constexpr std::uint32_t kAttrKillSent = 0x00000020;
inline constexpr std::uint32_t kAttrArchiveSent = 0x00000040;
inline constexpr std::uint32_t kAttrHold = 0x00000080;
inline constexpr std::uint32_t kAttrCrash = 0x00000100;
inline constexpr std::uint32_t kAttrImmediate = 0x00000200;
inline constexpr std::uint32_t kAttrDirect = 0x00000400;
inline constexpr std::uint32_t kAttrGate = 0x00000800;
inline constexpr std::uint32_t kAttrFileRequest = 0x00001000;
inline constexpr std::uint32_t kAttrFileAttach = 0x00002000;
inline constexpr std::uint32_t kAttrTruncFile = 0x00004000;
inline constexpr std::uint32_t kAttrKillFile = 0x00008000;
inline constexpr std::uint32_t kAttrReceiptReq = 0x00010000;
inline constexpr std::uint32_t kAttrConfirmReq = 0x00020000;
inline constexpr std::uint32_t kAttrOrphan = 0x00040000;       // destination unknown
inline constexpr std::uint32_t kAttrEncrypt = 0x00080000;      // reserved
inline constexpr std::uint32_t kAttrCompress = 0x00100000;     // reserved
inline constexpr std::uint32_t kAttrEscaped = 0x00200000;      // reserved
inline constexpr std::uint32_t kAttrFpu = 0x00400000;          // force pickup
inline constexpr std::uint32_t kAttrTypeLocal = 0x00800000;    // for local use only
inline constexpr std::uint32_t kAttrTypeEcho = 0x01000000;
inline constexpr std::uint32_t kAttrTypeNet = 0x02000000;
inline constexpr std::uint32_t kAttrNoDisp = 0x20000000;
inline constexpr std::uint32_t kAttrLocked = 0x40000000;       // not to be edited
inline constexpr std::uint32_t kAttrDeleted = 0x80000000u;

// --- Subfield kinds (LoID) --------------------------------------------------------
inline constexpr std::uint16_t kSubfieldOAddress = 0;     // origin, 4D text
inline constexpr std::uint16_t kSubfieldDAddress = 1;     // destination, 4D text
inline constexpr std::uint16_t kSubfieldSenderName = 2;
inline constexpr std::uint16_t kSubfieldReceiverName = 3;
inline constexpr std::uint16_t kSubfieldMsgId = 4;        // MSGID kludge text
inline constexpr std::uint16_t kSubfieldReplyId = 5;      // REPLY kludge text
inline constexpr std::uint16_t kSubfieldSubject = 6;
inline constexpr std::uint16_t kSubfieldPid = 7;
inline constexpr std::uint16_t kSubfieldTrace = 8;
inline constexpr std::uint16_t kSubfieldEnclosedFile = 9;
inline constexpr std::uint16_t kSubfieldEnclosedFileWithAlias = 10;
inline constexpr std::uint16_t kSubfieldEnclosedFreq = 11;
inline constexpr std::uint16_t kSubfieldEnclosedFileWildcard = 12;
inline constexpr std::uint16_t kSubfieldEnclosedIndirectFile = 13;
inline constexpr std::uint16_t kSubfieldEmbinDat = 1000;
inline constexpr std::uint16_t kSubfieldFtsKludge = 2000;  // any other kludge, SOH removed
inline constexpr std::uint16_t kSubfieldSeenBy2D = 2001;
inline constexpr std::uint16_t kSubfieldPath2D = 2002;
inline constexpr std::uint16_t kSubfieldFlags = 2003;      // FLAGS words without a header bit
inline constexpr std::uint16_t kSubfieldTzUtcInfo = 2004;  // [+|-]HHMM

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_LAYOUT_H
