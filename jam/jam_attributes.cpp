#include "jam/jam_attributes.h"

#include <array>

#include "jam/jam_layout.h"
#include "moduleapi/records.h"

namespace listgate::jam {
namespace {

// FTS-0001 bits that moduleapi/records.h does not name (the module has no use for them).
constexpr std::uint16_t kFtsFileRequest = 0x0800;
constexpr std::uint16_t kFtsReturnReceiptRequest = 0x1000;
constexpr std::uint16_t kFtsIsReturnReceipt = 0x2000;
constexpr std::uint16_t kFtsAuditRequest = 0x4000;
constexpr std::uint16_t kFtsFileUpdateRequest = 0x8000;

struct WordBit {
  std::uint16_t fts;   // 0: no place in the FTS-0001 word
  std::uint32_t jam;
  std::string_view flagsWord;  // empty: no FLAGS word
};

// The table of jam_attributes.h, row by row.
constexpr std::array<WordBit, 23> kTable = {{
    {ATTR_PRIVATE, kAttrPrivate, "PVT"},
    {ATTR_CRASH, kAttrCrash, "CRA"},
    {ATTR_RECEIVED, kAttrRead, "RCV"},
    {ATTR_SENT, kAttrSent, "SNT"},
    {ATTR_FILE_ATTACHED, kAttrFileAttach, "FIL"},
    {ATTR_IN_TRANSIT, kAttrInTransit, ""},
    {ATTR_ORPHAN, kAttrOrphan, ""},
    {ATTR_KILL_SENT, kAttrKillSent, "K/S"},
    {ATTR_LOCAL, kAttrLocal, ""},
    {ATTR_HOLD_FOR_PICKUP, kAttrHold, "HLD"},
    {kFtsFileRequest, kAttrFileRequest, "FRQ"},
    {kFtsReturnReceiptRequest, kAttrReceiptReq, "RRQ"},
    {0, kAttrArchiveSent, "A/S"},
    {0, kAttrImmediate, "IMM"},
    {0, kAttrDirect, "DIR"},
    {0, kAttrTruncFile, "TFS"},
    {0, kAttrKillFile, "KFS"},
    {0, kAttrConfirmReq, "CFM"},
    {0, kAttrFpu, "FPU"},
    {0, kAttrLocked, "LOK"},
    // The three FTS-0001 bits without a JAM bit, listed so that the table is
    // the whole word; their JAM bit is none.
    {kFtsIsReturnReceipt, 0, ""},
    {kFtsAuditRequest, 0, ""},
    {kFtsFileUpdateRequest, 0, ""},
}};

}  // namespace

std::uint16_t FtsAttributesOf(std::uint32_t jamAttributes) {
  std::uint16_t word = 0;
  for (const WordBit& row : kTable) {
    if (row.jam != 0 && (jamAttributes & row.jam) != 0) word = static_cast<std::uint16_t>(word | row.fts);
  }
  return word;
}

std::uint32_t JamAttributesOf(std::uint16_t ftsAttributes) {
  std::uint32_t bits = 0;
  for (const WordBit& row : kTable) {
    if (row.fts != 0 && (ftsAttributes & row.fts) != 0) bits |= row.jam;
  }
  return bits;
}

std::string FlagsWordsOf(std::uint32_t jamAttributes) {
  std::string words;
  for (const WordBit& row : kTable) {
    if (row.fts != 0 || row.flagsWord.empty() || (jamAttributes & row.jam) == 0) continue;
    if (!words.empty()) words += ' ';
    words += row.flagsWord;
  }
  return words;
}

std::uint32_t JamAttributeOfFlagsWord(std::string_view word) {
  for (const WordBit& row : kTable) {
    if (!row.flagsWord.empty() && row.flagsWord == word) return row.jam;
  }
  return 0;
}

}  // namespace listgate::jam
