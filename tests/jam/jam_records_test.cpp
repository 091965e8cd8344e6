// The records' bytes: laid out at the offsets of the JAM layout, decoded
// back, and damaged bytes refused with their reason, each bound from both
// sides.
#include "jam/jam_records.h"

#include <gtest/gtest.h>

#include "fidonet/little_endian.h"

namespace listgate::jam {
namespace {

using fidonet::LoadLe16;
using fidonet::LoadLe32;
using fidonet::StoreLe32;

// Every field a different value, so that two swapped fields show.
FixedHeader DistinctFields() {
  FixedHeader h;
  // The values that repeat one byte look the same in either byte order; 0x0102, 0x12345678 and
  // 0x9ABCDEF0 also show a wrong one.
  h.reservedWord = 0x0102;
  h.timesRead = 0x11111111;
  h.msgIdCrc = 0x22222222;
  h.replyCrc = 0x33333333;
  h.replyTo = 0x44444444;
  h.reply1st = 0x55555555;
  h.replyNext = 0x66666666;
  h.dateWritten = 0x77777777;
  h.dateReceived = 0x88888888;
  h.dateProcessed = 0x99999999;
  h.messageNumber = 0xAAAAAAAA;
  h.attribute = 0xBBBBBBBB;
  h.attribute2 = 0xCCCCCCCC;
  h.txtOffset = 0xDDDDDDDD;
  h.txtLen = 0xEEEEEEEE;
  h.passwordCrc = 0x12345678;
  h.cost = 0x9ABCDEF0;
  return h;
}

TEST(JamRecordsTest, FixedHeaderFieldsSitWhereTheLayoutSays) {
  const auto bytes = EncodeFixedHeader(DistinctFields(), 0x0000BEEF);
  // Offsets written out here as the layout table gives them, not taken from
  // the constants the encoder uses.
  const std::pair<std::size_t, std::uint32_t> fields[] = {
      {0, 0x004D414A}, {8, 0xBEEF},      {12, 0x11111111}, {16, 0x22222222}, {20, 0x33333333},
      {24, 0x44444444}, {28, 0x55555555}, {32, 0x66666666}, {36, 0x77777777}, {40, 0x88888888},
      {44, 0x99999999}, {48, 0xAAAAAAAA}, {52, 0xBBBBBBBB}, {56, 0xCCCCCCCC}, {60, 0xDDDDDDDD},
      {64, 0xEEEEEEEE}, {68, 0x12345678}, {72, 0x9ABCDEF0}};
  // Offsets 4 and 6 are absent from the table because they hold 16-bit values, checked below.
  // Offset 0 is the signature read as a little-endian number: 0x004D414A is stored as 4A 41 4D 00,
  // the letters JAM and a NUL.
  for (const auto& [offset, value] : fields) EXPECT_EQ(LoadLe32(bytes.data() + offset), value) << "offset " << offset;
  EXPECT_EQ(LoadLe16(bytes.data() + 4), 1);  // revision
  EXPECT_EQ(LoadLe16(bytes.data() + 6), 0x0102);
}

TEST(JamRecordsTest, HeaderRecordRoundTrip) {
  HeaderRecord record;
  record.fixed = DistinctFields();
  // The explicit length 4 matters: built from the bare literal, the string would end at the NUL
  // and hold just "a".
  record.subfields = {{kSubfieldOAddress, 0, "2:240/1"},
                      {kSubfieldSubject, 7, std::string("a\0b\xff", 4)},  // any bytes, NUL included
                      {kSubfieldFtsKludge, 0, ""},                        // an empty subfield is one too
                      {0x7777, 0, "unknown kinds are kept"}};
  const std::vector<std::uint8_t> bytes = EncodeHeaderRecord(record);
  // A subfield is an 8-byte head plus its data, so the sum is 76 + 15 + 12 + 8 + 30 = 141 bytes,
  // and the length stored at offset 8 is 65.
  EXPECT_EQ(bytes.size(), 76u + (8 + 7) + (8 + 4) + 8 + (8 + 22));
  EXPECT_EQ(LoadLe32(bytes.data() + 8), bytes.size() - 76);  // SubfieldLen counts the subfields only
  HeaderRecord decoded;
  std::string reason;
  ASSERT_TRUE(DecodeHeaderRecord(bytes, decoded, reason)) << reason;
  EXPECT_EQ(decoded, record);
  EXPECT_EQ(decoded.First(kSubfieldSubject), std::string_view("a\0b\xff", 4));
  // Stored with no data, it still counts as present; an absent kind does not.
  EXPECT_TRUE(decoded.Has(kSubfieldFtsKludge));
  EXPECT_FALSE(decoded.Has(kSubfieldMsgId));
}

TEST(JamRecordsTest, BaseHeaderRoundTripKeepsTheReservedBytesZero) {
  const BaseHeader header{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314};
  const auto bytes = EncodeBaseHeader(header);
  EXPECT_EQ(LoadLe32(bytes.data() + 4), 0x01020304u);
  EXPECT_EQ(LoadLe32(bytes.data() + 20), 0x11121314u);
  // The signature and five 4-byte fields fill bytes 0 to 23, so the reserved bytes begin at 24.
  for (std::size_t i = 24; i < 1024; ++i) ASSERT_EQ(bytes[i], 0) << i;
  BaseHeader decoded;
  std::string reason;
  ASSERT_TRUE(DecodeBaseHeader(bytes, decoded, reason)) << reason;
  EXPECT_EQ(decoded.dateCreated, header.dateCreated);
  EXPECT_EQ(decoded.modCounter, header.modCounter);
  EXPECT_EQ(decoded.activeMsgs, header.activeMsgs);
  EXPECT_EQ(decoded.passwordCrc, header.passwordCrc);
  EXPECT_EQ(decoded.baseMsgNum, header.baseMsgNum);
}

TEST(JamRecordsTest, IndexRecordRoundTrip) {
  const IndexRecord record{0xFF7DB503, 0x00000400};
  const auto bytes = EncodeIndexRecord(record);
  // The CRC comes first, then the header offset, both low byte first: 0xFF7DB503 becomes 03 B5 7D
  // FF and 0x400 becomes 00 04 00 00.
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0x03, 0xB5, 0x7D, 0xFF, 0x00, 0x04, 0x00, 0x00}));
  EXPECT_EQ(DecodeIndexRecord(bytes), record);
  EXPECT_TRUE(record.hasHeader());
  EXPECT_FALSE((IndexRecord{kNone, kNone}).hasHeader());
}

TEST(JamRecordsTest, DamagedBaseHeader) {
  std::vector<std::uint8_t> bytes(1024);
  const auto good = EncodeBaseHeader(BaseHeader{});
  std::copy(good.begin(), good.end(), bytes.begin());
  BaseHeader header;
  std::string reason;
  EXPECT_TRUE(DecodeBaseHeader(bytes, header, reason)) << reason;
  EXPECT_FALSE(DecodeBaseHeader(std::span(bytes.data(), 1023), header, reason));
  EXPECT_EQ(reason, "base header shorter than 1024 bytes (1023)");
  for (std::size_t i = 0; i < 4; ++i) {
    std::vector<std::uint8_t> damaged = bytes;
    // 0x20 is the case bit of an ASCII letter, so J turns into j, and the closing NUL turns into a
    // space. A fresh copy per round keeps the damage to one byte, which shows that all four are
    // compared.
    damaged[i] ^= 0x20;
    EXPECT_FALSE(DecodeBaseHeader(damaged, header, reason)) << i;
    EXPECT_EQ(reason, "bad signature in the base header");
  }
}

// One row: a default header is encoded whole, patched with value at offset, then cut to size bytes
// before it is decoded.
struct FixedCase {
  const char* name;
  std::size_t size;     // bytes handed over
  std::size_t offset;   // a 16-bit value stored here (none when past the end)
  std::uint16_t value;
  const char* reason;   // nullptr: decodes
};

TEST(JamRecordsTest, DamagedFixedHeader) {
  const FixedCase cases[] = {
      {"whole", 76, 99, 0, nullptr},
      {"one byte short", 75, 99, 0, "header shorter than 76 bytes (75)"},
      {"signature JAM without its NUL", 76, 2, 0x204D, "bad signature"},
      {"signature jAM", 76, 0, 0x416A, "bad signature"},
      {"revision 0", 76, 4, 0, "unknown revision 0"},
      {"revision 2", 76, 4, 2, "unknown revision 2"},
      {"reserved word set", 76, 6, 0xFFFF, nullptr},
  };
  for (const FixedCase& c : cases) {
    auto bytes = EncodeFixedHeader(FixedHeader{}, 0);
    // Offset 99 lies past the 76 bytes, so those rows are not patched. Values go in low byte
    // first: 0x204D at offset 2 writes M and a space over the NUL, 0x416A at offset 0 writes j and
    // A.
    if (c.offset + 2 <= bytes.size()) fidonet::StoreLe16(bytes.data() + c.offset, c.value);
    FixedHeader header;
    std::uint32_t subfieldLen = 0;
    std::string reason;
    const bool decoded = DecodeFixedHeader(std::span(bytes.data(), c.size), header, subfieldLen, reason);
    EXPECT_EQ(decoded, c.reason == nullptr) << c.name;
    if (c.reason != nullptr) {
      EXPECT_EQ(reason, c.reason) << c.name;
    }
  }
}

struct SubfieldCase {
  const char* name;
  std::uint32_t datLen;  // DatLen of a subfield that holds 4 bytes of data
  std::size_t size;      // bytes handed over
  bool decodes;
};

TEST(JamRecordsTest, SubfieldBoundedByTheBytesOfItsHeader) {
  // One 12-byte subfield: 8 bytes of head, 4 of data.
  const SubfieldCase cases[] = {
      {"exact", 4, 12, true},
      {"DatLen one past", 5, 12, false},
      {"DatLen one short leaves a head cut to 1 byte", 3, 12, false},
      {"DatLen near 4 GiB does not wrap", 0xFFFFFFFF, 12, false},
      {"DatLen 0, then a 4-byte cut head", 0, 12, false},
      {"head cut to 7 bytes", 4, 7, false},
      {"nothing at all", 4, 0, true},
  };
  for (const SubfieldCase& c : cases) {
    std::vector<std::uint8_t> bytes = EncodeSubfields({{kSubfieldSubject, 0, "abcd"}});
    // DatLen sits at offset 4 of the subfield's head. With 3, the subfield ends at 8 + 3 = 11 and
    // one byte is left, too few for another head. With 0xFFFFFFFF, a 32-bit sum with 8 would wrap
    // to 7 and seem to fit into 12. Zero bytes hold no subfield, which is valid.
    StoreLe32(bytes.data() + 4, c.datLen);
    std::vector<Subfield> subfields;
    std::string reason;
    EXPECT_EQ(DecodeSubfields(std::span(bytes.data(), c.size), subfields, reason), c.decodes) << c.name;
    if (!c.decodes) {
      // rfind at position 0 tests for a prefix; the rest of the reason is left open.
      EXPECT_EQ(reason.rfind("subfield runs past its header", 0), 0u) << c.name << ": " << reason;
    }
  }
}

TEST(JamRecordsTest, SubfieldLenBoundedByTheBytesPresentAndTheLimit) {
  HeaderRecord record;
  record.subfields = {{kSubfieldSubject, 0, "abcd"}};
  std::vector<std::uint8_t> bytes = EncodeHeaderRecord(record);  // SubfieldLen 12
  HeaderRecord decoded;
  std::string reason;
  StoreLe32(bytes.data() + 8, 13);
  EXPECT_FALSE(DecodeHeaderRecord(bytes, decoded, reason));
  EXPECT_EQ(reason, "subfields run past the end of the bytes");
  // This length runs past the bytes present as well, yet the reason names the limit, so the limit
  // has to be checked first.
  StoreLe32(bytes.data() + 8, kMaxSubfieldLen + 1);
  EXPECT_FALSE(DecodeHeaderRecord(bytes, decoded, reason));
  EXPECT_EQ(reason, "SubfieldLen 1048577 is larger than 1048576");
  // With the true length back the same bytes decode, so the length alone caused both refusals.
  StoreLe32(bytes.data() + 8, 12);
  EXPECT_TRUE(DecodeHeaderRecord(bytes, decoded, reason)) << reason;
}

}  // namespace
}  // namespace listgate::jam
