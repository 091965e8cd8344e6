// The records that cross the boundary between a Host and a feature module.
//
// Declared once, here, and shared by the module, our Host and the tests. The
// Host owns every record; the module gets each one for the length of a single
// call and keeps no pointer into it afterwards (it keeps only the Host's log
// function, copied out of the InitBlock).
//
// Layout rules
//   * Packed: a field follows the previous one without padding, so several
//     4-byte fields sit at offsets that are not multiples of four. Access goes
//     through the packed member (the compiler emits unaligned loads); never take
//     the address of such a member.
//   * Little-endian integers, unsigned unless said otherwise.
//   * 32-bit build: byte for byte the Host's native layout, pointers 4 bytes.
//   * 64-bit builds: the same records in the same field order, still packed;
//     every pointer and function pointer is 8 bytes wide, every other field and
//     every range the module does not use keeps its width. Offsets behind a
//     pointer therefore move:
//
//       record           field        32-bit   64-bit
//       InitBlock        log            122      122 (8 bytes)
//                        flags          126      130
//       ConfigBlock      words         1026     1026 (8 bytes)
//       NetmailBlock     action           2        2
//                        area            10       10 (8 bytes)
//                        header          22       26
//                        text            30       38
//                        ourAddress      34       46
//       AreaRecord       operations      28       28 (8 bytes)
//       AreaOperations   slot k          4k       8k
//
//     MessageHeader, NodeAddress and DateStamp hold no pointers and are the
//     same on both.
//
// Every offset is checked at compile time below, for the build being made.
#ifndef LISTGATE_MODULEAPI_RECORDS_H
#define LISTGATE_MODULEAPI_RECORDS_H

#include <cstddef>
#include <cstdint>

namespace listgate {

inline constexpr std::size_t kPointerWidth = sizeof(void*);
static_assert(kPointerWidth == 4 || kPointerWidth == 8, "pointers are 4 or 8 bytes wide");

#pragma pack(push, 1)

// A FidoNet address. Point 0 is the node itself.
struct NodeAddress {
  std::uint16_t zone;
  std::uint16_t net;
  std::uint16_t node;
  std::uint16_t point;
};

// Local date and time packed as the FAT file system packs them: the date word
// (day 0-4, month 5-8, year-1980 9-15), then the time word (seconds/2 0-4,
// minutes 5-10, hours 11-15).
struct DateStamp {
  std::uint16_t date;
  std::uint16_t time;
};

// A netmail message header, as the Host passes it and as notices are written.
struct MessageHeader {
  std::uint32_t attr;  // low 16 bits: FTS-0001 attributes
  char from[36];
  char to[36];
  char subject[72];
  NodeAddress orig;
  NodeAddress dest;
  DateStamp written;
  DateStamp arrived;
  std::uint8_t hostPrivate[66];  // not used by the module; zero in notices
};

// --- Host services ---------------------------------------------------------

// Appends one line to the Host's log. The result is ignored.
using LogFunction = std::int32_t (*)(const char* line);

struct AreaOperations;

// The Host's record of a netmail area; only the operations pointer is ours.
struct AreaRecord {
  std::uint8_t hostPrivate[28];
  AreaOperations* operations;
};
using AreaHandle = AreaRecord*;

// The Host's record of one message being written; its first field names the
// area it belongs to.
struct MessageRecord {
  AreaHandle area;
};
using MessageHandle = MessageRecord*;

// Creates a new, empty message; null on failure.
using OpenMessageFunction = MessageHandle (*)(AreaHandle area, std::uint32_t, std::uint32_t);
// append 0: header and first piece; append 1: a further piece (header null).
// totalLength (first write only) is the length of every piece together, the
// final NUL included. 0 on success, non-zero on failure.
using WriteMessageFunction = std::int32_t (*)(MessageHandle message, std::uint32_t append,
                                              MessageHeader* header, const char* text,
                                              std::uint32_t textLength, std::uint32_t totalLength,
                                              std::uint32_t, std::uint32_t);
// Stores the message. 0 on success, non-zero on failure.
using CloseMessageFunction = std::int32_t (*)(MessageHandle message);
// Slots the module never calls.
using UnusedOperation = void (*)();

// The area's operation table. Slots never move.
struct AreaOperations {
  UnusedOperation slot0;
  OpenMessageFunction openMessage;
  CloseMessageFunction closeMessage;
  UnusedOperation slot3;
  WriteMessageFunction writeMessage;
};

// --- Records handed to the entry points -------------------------------------

// The widths below are the interface's, not a choice of ours: a flag the
// Host reads is a 32-bit word, the answer for a message is a whole 32-bit
// value of action bits.
struct InitBlock {
  std::uint8_t hostPrivate0[2];
  char featureName[120];  // the module writes its 9 bytes at the start
  LogFunction log;
  // The module reports 9 (bits 0 and 3). What the bits mean is the Host's
  // own business; the module only reports them.
  std::uint32_t flags;
};

struct ConfigBlock {
  std::uint8_t hostPrivate0[1026];
  // words[0] the feature name, words[1] the keyword, then its arguments; the
  // array ends with a pointer to an empty string, not with a null pointer.
  char** words;
};

struct NetmailBlock {
  std::uint8_t hostPrivate0[2];
  std::uint32_t action;  // ACTION_* bits, written as a whole or not at all
  std::uint8_t hostPrivate6[4];
  AreaHandle area;
  std::uint8_t hostPrivate14[8];
  MessageHeader* header;
  std::uint8_t hostPrivate26[4];
  char* text;  // NUL-terminated; the module may change it in place
  NodeAddress ourAddress;
};

#pragma pack(pop)

// --- Values ------------------------------------------------------------------

// The module's answer for a netmail message (NetmailBlock::action).
inline constexpr std::uint32_t ACTION_KILL = 0x1;
inline constexpr std::uint32_t ACTION_DEST_UNLISTED = 0x2;
inline constexpr std::uint32_t ACTION_UNLISTED = 0x4;
inline constexpr std::uint32_t ACTION_REWRITE = 0x8;

// FTS-0001 message attributes (low 16 bits of MessageHeader::attr).
inline constexpr std::uint32_t ATTR_PRIVATE = 0x0001;
inline constexpr std::uint32_t ATTR_CRASH = 0x0002;
inline constexpr std::uint32_t ATTR_RECEIVED = 0x0004;
inline constexpr std::uint32_t ATTR_SENT = 0x0008;
inline constexpr std::uint32_t ATTR_FILE_ATTACHED = 0x0010;
inline constexpr std::uint32_t ATTR_IN_TRANSIT = 0x0020;
inline constexpr std::uint32_t ATTR_ORPHAN = 0x0040;
inline constexpr std::uint32_t ATTR_KILL_SENT = 0x0080;
inline constexpr std::uint32_t ATTR_LOCAL = 0x0100;
inline constexpr std::uint32_t ATTR_HOLD_FOR_PICKUP = 0x0200;
// Bits 11-14 have FTS-0001 names too (bit 10 is unused); nothing of ours uses
// them. The tests use bit 15 as a bit of the message's own that the module keeps.
inline constexpr std::uint32_t ATTR_FILE_UPDATE_REQUEST = 0x8000;

// --- Offsets, checked for the build being made ---------------------------------

static_assert(sizeof(NodeAddress) == 8);
static_assert(offsetof(NodeAddress, zone) == 0);
static_assert(offsetof(NodeAddress, net) == 2);
static_assert(offsetof(NodeAddress, node) == 4);
static_assert(offsetof(NodeAddress, point) == 6);

static_assert(sizeof(DateStamp) == 4);
static_assert(offsetof(DateStamp, date) == 0);
static_assert(offsetof(DateStamp, time) == 2);

static_assert(sizeof(MessageHeader) == 238);
static_assert(offsetof(MessageHeader, attr) == 0);
static_assert(offsetof(MessageHeader, from) == 4);
static_assert(offsetof(MessageHeader, to) == 40);
static_assert(offsetof(MessageHeader, subject) == 76);
static_assert(offsetof(MessageHeader, orig) == 148);
static_assert(offsetof(MessageHeader, dest) == 156);
static_assert(offsetof(MessageHeader, written) == 164);
static_assert(offsetof(MessageHeader, arrived) == 168);
static_assert(offsetof(MessageHeader, hostPrivate) == 172);

static_assert(offsetof(AreaRecord, operations) == 28);
static_assert(sizeof(AreaRecord) == 28 + kPointerWidth);
static_assert(offsetof(MessageRecord, area) == 0);

static_assert(offsetof(AreaOperations, slot0) == 0 * kPointerWidth);
static_assert(offsetof(AreaOperations, openMessage) == 1 * kPointerWidth);
static_assert(offsetof(AreaOperations, closeMessage) == 2 * kPointerWidth);
static_assert(offsetof(AreaOperations, slot3) == 3 * kPointerWidth);
static_assert(offsetof(AreaOperations, writeMessage) == 4 * kPointerWidth);

static_assert(offsetof(InitBlock, featureName) == 2);
static_assert(offsetof(InitBlock, log) == 122);
static_assert(offsetof(InitBlock, flags) == 122 + kPointerWidth);
static_assert(sizeof(InitBlock) == 126 + kPointerWidth);

static_assert(offsetof(ConfigBlock, words) == 1026);
static_assert(sizeof(ConfigBlock) == 1026 + kPointerWidth);

static_assert(offsetof(NetmailBlock, action) == 2);
static_assert(offsetof(NetmailBlock, area) == 10);
static_assert(offsetof(NetmailBlock, hostPrivate14) == 10 + kPointerWidth);
static_assert(offsetof(NetmailBlock, header) == 18 + kPointerWidth);
static_assert(offsetof(NetmailBlock, hostPrivate26) == 18 + 2 * kPointerWidth);
static_assert(offsetof(NetmailBlock, text) == 22 + 2 * kPointerWidth);
static_assert(offsetof(NetmailBlock, ourAddress) == 22 + 3 * kPointerWidth);
static_assert(sizeof(NetmailBlock) == 30 + 3 * kPointerWidth);

// The documented figures of both builds, spelled out.
static_assert(kPointerWidth != 4 || (offsetof(InitBlock, flags) == 126 && offsetof(NetmailBlock, header) == 22 &&
                         offsetof(NetmailBlock, text) == 30 && offsetof(NetmailBlock, ourAddress) == 34));
static_assert(kPointerWidth != 8 || (offsetof(InitBlock, flags) == 130 && offsetof(NetmailBlock, header) == 26 &&
                         offsetof(NetmailBlock, text) == 38 && offsetof(NetmailBlock, ourAddress) == 46));

}  // namespace listgate

#endif  // LISTGATE_MODULEAPI_RECORDS_H
