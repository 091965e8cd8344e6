/*
 * Checks how the 32-bit attribute word of a JAM header maps to the 16-bit word of FTS-0001 and to
 * the words of a FLAGS line. One table of literal rows drives the bit-by-bit test in each
 * direction. A second test checks the table itself, so that a bit without a row is noticed. The
 * last test combines several bits in one word.
 */
#include "jam/jam_attributes.h"

#include <gtest/gtest.h>

#include "jam/jam_layout.h"
#include "moduleapi/records.h"

namespace listgate::jam {
namespace {

struct Row {
  std::uint16_t fts;  // 0: none
  std::uint32_t jam;  // 0: none
  const char* flagsWord;  // "": none
};

// The table of jam_attributes.h, written out again with literal values, so
// that a wrong constant in the code shows.
constexpr Row kRows[] = {
    {0x0001, 0x00000004, "PVT"}, {0x0002, 0x00000100, "CRA"}, {0x0004, 0x00000008, "RCV"},
    {0x0008, 0x00000010, "SNT"}, {0x0010, 0x00002000, "FIL"}, {0x0020, 0x00000002, ""},
    {0x0040, 0x00040000, ""},    {0x0080, 0x00000020, "K/S"}, {0x0100, 0x00000001, ""},
    {0x0200, 0x00000080, "HLD"}, {0x0800, 0x00001000, "FRQ"}, {0x1000, 0x00010000, "RRQ"},
    {0x0400, 0, ""},             {0x2000, 0, ""},             {0x4000, 0, ""},
    {0x8000, 0, ""},             {0, 0x00000040, "A/S"},      {0, 0x00000200, "IMM"},
    {0, 0x00000400, "DIR"},      {0, 0x00004000, "TFS"},      {0, 0x00008000, "KFS"},
    {0, 0x00020000, "CFM"},      {0, 0x00400000, "FPU"},      {0, 0x40000000, "LOK"},
    {0, 0x00000800, ""},         {0, 0x00080000, ""},         {0, 0x00100000, ""},
    {0, 0x00200000, ""},         {0, 0x00800000, ""},         {0, 0x01000000, ""},
    {0, 0x02000000, ""},         {0, 0x20000000, ""},         {0, 0x80000000u, ""},
};

TEST(JamAttributesTest, EveryBitBothWays) {
  for (const Row& row : kRows) {
    if (row.jam != 0) {
      EXPECT_EQ(FtsAttributesOf(row.jam), row.fts) << std::hex << "JAM " << row.jam;
      // A bit with a place in the 16-bit word yields no flags word, so nothing is told twice:
      // 0x100 gives 0x0002 and an empty string, 0x200 gives 0 and IMM.
      EXPECT_EQ(FlagsWordsOf(row.jam), row.fts == 0 ? row.flagsWord : "") << std::hex << "JAM " << row.jam;
    }
    if (row.fts != 0) {
      // Rows whose jam is 0 count here too: 0x0400, 0x2000, 0x4000 and 0x8000 must map to no JAM
      // bit.
      EXPECT_EQ(JamAttributesOf(row.fts), row.jam) << std::hex << "FTS " << row.fts;
    }
    if (*row.flagsWord != '\0') {
      // Reading accepts more than writing gives: PVT is understood as 0x4, although 0x4 is not
      // written as a word.
      EXPECT_EQ(JamAttributeOfFlagsWord(row.flagsWord), row.jam) << row.flagsWord;
    }
  }
}

TEST(JamAttributesTest, EveryFtsBitAndEveryDefinedJamBitHasARow) {
  std::uint32_t fts = 0, jam = 0;
  for (const Row& row : kRows) {
    fts |= row.fts;
    jam |= row.jam;
  }
  EXPECT_EQ(fts, 0xFFFFu);
  EXPECT_EQ(jam, 0xE3FFFFFFu);  // 0x04000000-0x10000000 are undefined
}

TEST(JamAttributesTest, WholeWords) {
  // What a bounced message becomes in the *.MSG terms of the module and back.
  const std::uint32_t jam = kAttrLocal | kAttrPrivate | kAttrSent | kAttrOrphan | kAttrTypeNet | kAttrDirect;
  EXPECT_EQ(FtsAttributesOf(jam), ATTR_LOCAL | ATTR_PRIVATE | ATTR_SENT | ATTR_ORPHAN);
  // kAttrTypeNet and kAttrDirect have no bit in the 16-bit word, so the word alone cannot bring
  // them back.
  EXPECT_EQ(JamAttributesOf(FtsAttributesOf(jam)), kAttrLocal | kAttrPrivate | kAttrSent | kAttrOrphan);
  EXPECT_EQ(FlagsWordsOf(kAttrDirect | kAttrImmediate | kAttrCrash | kAttrLocked), "IMM DIR LOK");
  EXPECT_EQ(JamAttributeOfFlagsWord("dir"), 0u);  // words are upper case
  EXPECT_EQ(JamAttributeOfFlagsWord("XMA"), 0u);
}

}  // namespace
}  // namespace listgate::jam
