// Damaged bases, each from a base of two messages written by the library and
// changed in one place: every read gives the right answer or a one-line
// reason, never a crash or a read past the files. Each bound is shown from
// both sides: the last value that is still good and the first that is not.
#include <gtest/gtest.h>

#include <functional>

#include "tests/jam/jam_fixture.h"

namespace listgate::jam {
namespace {

using testing::JamFixture;

// Message 2 of the base Make(2) writes: its header is the last in .jhr, its
// text the last in .jdt ("Text 2\r", 7 bytes).
struct Layout {
  std::uint32_t hdr;        // where message 2's header starts
  std::uint32_t subfieldLen;
  std::uint64_t jhrSize, jdtSize;
};

Layout LayoutOf(const JamFixture& fixture) {
  Layout layout{};
  layout.hdr = fixture.Le32(".jdx", 8 + kHdrOffsetOffset);
  layout.subfieldLen = fixture.Le32(".jhr", layout.hdr + kSubfieldLenOffset);
  layout.jhrSize = fixture.Size(".jhr");
  layout.jdtSize = fixture.Size(".jdt");
  return layout;
}

struct DamageCase {
  const char* name;
  std::function<void(const JamFixture&, const Layout&)> damage;
  // What reading message 2 answers: "" when it reads; else the reason after
  // "message 2: ", with {jhr} and {jdt} standing for the file sizes.
  std::string reason;
};

std::string Expand(std::string text, const Layout& layout) {
  for (const auto& [key, value] : {std::pair<std::string, std::uint64_t>{"{jhr}", layout.jhrSize},
                                   {"{jdt}", layout.jdtSize},
                                   {"{hdr}", layout.hdr}}) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), std::to_string(value));
  }
  return text;
}

void SetHeader(const JamFixture& f, const Layout& l, std::size_t field, std::uint32_t value) {
  f.PutLe32(".jhr", l.hdr + field, value);
}

void SetIndex(const JamFixture& f, std::uint32_t hdrOffset) { f.PutLe32(".jdx", 8 + kHdrOffsetOffset, hdrOffset); }

TEST(DamagedBaseTest, EachDamageHasItsReason) {
  const DamageCase cases[] = {
      {"untouched", [](const JamFixture&, const Layout&) {}, ""},
      {"bad signature", [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kSignatureOffset, 0x004D414B); },
       "bad signature"},
      {"revision 2",
       [](const JamFixture& f, const Layout& l) {
         f.PutLe32(".jhr", l.hdr + kRevisionOffset, 2);  // ReservedWord stays 0
       },
       "unknown revision 2"},
      // SubfieldLen against the bytes of .jhr: the header is the last one.
      {"SubfieldLen one past .jhr",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kSubfieldLenOffset, l.subfieldLen + 1); },
       "subfields run past .jhr (SubfieldLen {sub+1} at HdrOffset {hdr}, .jhr holds {jhr} bytes)"},
      {".jhr cut one byte short",
       [](const JamFixture& f, const Layout& l) { f.Resize(".jhr", l.jhrSize - 1); },
       "subfields run past .jhr (SubfieldLen {sub} at HdrOffset {hdr}, .jhr holds {jhr-1} bytes)"},
      {"SubfieldLen at the limit, past .jhr",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kSubfieldLenOffset, kMaxSubfieldLen); },
       "subfields run past .jhr (SubfieldLen 1048576 at HdrOffset {hdr}, .jhr holds {jhr} bytes)"},
      {"SubfieldLen over the limit",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kSubfieldLenOffset, kMaxSubfieldLen + 1); },
       "SubfieldLen 1048577 is larger than 1048576"},
      {"SubfieldLen ffffffff",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kSubfieldLenOffset, 0xFFFFFFFF); },
       "SubfieldLen 4294967295 is larger than 1048576"},
      // A subfield against SubfieldLen: the first subfield's DatLen.
      {"first subfield one byte longer than SubfieldLen allows",
       [](const JamFixture& f, const Layout& l) {
         SetHeader(f, l, kFixedHeaderSize + kDatLenOffset, l.subfieldLen - 8 + 1);
       },
       "subfield runs past its header (at subfield byte 0)"},
      {"first subfield taking all of SubfieldLen",
       [](const JamFixture& f, const Layout& l) {
         SetHeader(f, l, kFixedHeaderSize + kDatLenOffset, l.subfieldLen - 8);
       },
       ""},
      {"SubfieldLen one short cuts the last subfield",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kSubfieldLenOffset, l.subfieldLen - 1); },
       "subfield runs past its header (at subfield byte {last})"},
      // The text against .jdt.
      {"TxtLen one past .jdt",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kTxtLenOffset, 8); },
       "text outside .jdt (TxtOffset {jdt-7}, TxtLen 8, .jdt holds {jdt} bytes)"},
      {"TxtOffset one past",
       [](const JamFixture& f, const Layout& l) {
         SetHeader(f, l, kTxtOffsetOffset, static_cast<std::uint32_t>(l.jdtSize - 6));
       },
       "text outside .jdt (TxtOffset {jdt-6}, TxtLen 7, .jdt holds {jdt} bytes)"},
      {"no text, at the very end of .jdt",
       [](const JamFixture& f, const Layout& l) {
         SetHeader(f, l, kTxtOffsetOffset, static_cast<std::uint32_t>(l.jdtSize));
         SetHeader(f, l, kTxtLenOffset, 0);
       },
       ""},
      {"TxtOffset ffffffff does not wrap",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kTxtOffsetOffset, 0xFFFFFFFF); },
       "text outside .jdt (TxtOffset 4294967295, TxtLen 7, .jdt holds {jdt} bytes)"},
      {".jdt cut", [](const JamFixture& f, const Layout&) { f.Resize(".jdt", 10); },
       "text outside .jdt (TxtOffset 7, TxtLen 7, .jdt holds 10 bytes)"},
      // A long text is held against .jdt before it is read, a short one after.
      {"TxtLen of the limit, far past .jdt",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kTxtLenOffset, kMaxTxtLen); },
       "text outside .jdt (TxtOffset {jdt-7}, TxtLen 16777216, .jdt holds {jdt} bytes)"},
      {"TxtLen over the limit",
       [](const JamFixture& f, const Layout& l) { SetHeader(f, l, kTxtLenOffset, kMaxTxtLen + 1); },
       "TxtLen 16777217 is larger than 16777216"},
      // The index against .jhr.
      {"index at the last place a fixed part fits",
       [](const JamFixture& f, const Layout& l) { SetIndex(f, static_cast<std::uint32_t>(l.jhrSize - 76)); },
       "bad signature"},
      {"index one past that",
       [](const JamFixture& f, const Layout& l) { SetIndex(f, static_cast<std::uint32_t>(l.jhrSize - 75)); },
       "index points past .jhr (HdrOffset {jhr-75}, .jhr holds {jhr} bytes)"},
      {"index fffffffe does not wrap", [](const JamFixture& f, const Layout&) { SetIndex(f, 0xFFFFFFFE); },
       "index points past .jhr (HdrOffset 4294967294, .jhr holds {jhr} bytes)"},
      {"index into the base header", [](const JamFixture& f, const Layout&) { SetIndex(f, 1023); },
       "index points into the base header (HdrOffset 1023)"},
      {"index at the first header", [](const JamFixture& f, const Layout&) { SetIndex(f, 1024); }, ""},
  };
  for (const DamageCase& c : cases) {
    JamFixture fixture;
    fixture.Make(2);
    Layout layout = LayoutOf(fixture);
    c.damage(fixture, layout);
    std::string expected = c.reason;
    // Values the table cannot name before the base is made.
    // The last subfield is the MSGID "2:240/1 6a1b2c3d": 8 bytes of head, 16 of data.
    const std::uint32_t lastSubfield = layout.subfieldLen - 24;
    for (const auto& [key, value] :
         {std::pair<std::string, std::uint64_t>{"{sub+1}", layout.subfieldLen + 1}, {"{sub}", layout.subfieldLen},
          {"{jhr-1}", layout.jhrSize - 1}, {"{jhr-75}", layout.jhrSize - 75}, {"{jdt-7}", layout.jdtSize - 7},
          {"{jdt-6}", layout.jdtSize - 6}, {"{last}", lastSubfield}}) {
      for (std::size_t at; (at = expected.find(key)) != std::string::npos;) {
        expected.replace(at, key.size(), std::to_string(value));
      }
    }
    layout.jhrSize = fixture.Size(".jhr");
    layout.jdtSize = fixture.Size(".jdt");
    expected = Expand(expected, layout);

    auto base = fixture.Open();
    ASSERT_NE(base, nullptr) << c.name;
    Message message;
    const Status status = base->ReadMessage(2, message);
    if (expected.empty()) {
      EXPECT_TRUE(status.ok()) << c.name << ": " << status.reason();
    } else {
      EXPECT_EQ(status.kind(), Status::Kind::kDamaged) << c.name;
      EXPECT_EQ(status.reason(), "message 2: " + expected) << c.name;
    }
    // The damage is message 2's alone.
    const Status first = base->ReadMessage(1, message);
    EXPECT_TRUE(first.ok()) << c.name << ": " << first.reason();
    EXPECT_EQ(message.text, "Text 1\r") << c.name;
  }
}

TEST(DamagedBaseTest, BaseHeaderShorterThan1024Bytes) {
  JamFixture fixture;
  fixture.Make(0);
  fixture.Resize(".jhr", 1023);
  std::unique_ptr<MessageBase> base;
  Status status = MessageBase::Open(fixture.base(), MessageBase::Access::kReadOnly, base);
  EXPECT_EQ(status.kind(), Status::Kind::kDamaged);
  EXPECT_EQ(status.reason(), "base header shorter than 1024 bytes (1023)");
  EXPECT_EQ(base, nullptr);
  fixture.Resize(".jhr", 1024);
  status = MessageBase::Open(fixture.base(), MessageBase::Access::kReadOnly, base);
  EXPECT_TRUE(status.ok()) << status.reason();
}

TEST(DamagedBaseTest, BadBaseSignature) {
  JamFixture fixture;
  fixture.Make(1);
  fixture.PutLe32(".jhr", 0, 0x004D414B);
  std::unique_ptr<MessageBase> base;
  EXPECT_EQ(MessageBase::Open(fixture.base(), MessageBase::Access::kReadOnly, base).reason(),
            "bad signature in the base header");
}

TEST(DamagedBaseTest, MissingFileIsNamed) {
  JamFixture fixture;
  fixture.Make(1);
  std::filesystem::remove(fixture.file(".jdx"));
  std::unique_ptr<MessageBase> base;
  const Status status = MessageBase::Open(fixture.base(), MessageBase::Access::kReadOnly, base);
  EXPECT_EQ(status.kind(), Status::Kind::kSystem);
  EXPECT_EQ(status.reason(), "cannot open " + fixture.file(".jdx") + ": No such file or directory");
}

TEST(DamagedBaseTest, IndexWithMoreSlotsThanNumbersLeft) {
  JamFixture fixture;
  fixture.Make(2);
  fixture.PutLe32(".jhr", kBaseMsgNumOffset, 0xFFFFFFFF);
  auto base = fixture.Open();
  std::vector<IndexEntry> entries;
  const Status status = base->ListMessages(entries);
  EXPECT_EQ(status.reason(), ".jdx holds 2 slots, more numbers than are left above BaseMsgNum 4294967295");
  EXPECT_TRUE(entries.empty());
}

// Changes refuse a damaged header rather than write through it.
TEST(DamagedBaseTest, ChangesRefuseADamagedHeader) {
  JamFixture fixture;
  fixture.Make(2);
  const Layout layout = LayoutOf(fixture);
  SetHeader(fixture, layout, kSubfieldLenOffset, layout.subfieldLen + 1);
  const std::vector<std::uint8_t> jhr = fixture.Bytes(".jhr"), jdx = fixture.Bytes(".jdx");
  {
    auto base = fixture.Open();
    ASSERT_TRUE(base->Lock().ok());
    EXPECT_EQ(base->DeleteMessage(2).kind(), Status::Kind::kDamaged);
    EXPECT_EQ(base->UpdateFixedHeader(2, FixedHeader{}).kind(), Status::Kind::kDamaged);
    EXPECT_EQ(base->ReplaceHeader(2, HeaderRecord{}).kind(), Status::Kind::kDamaged);
  }
  EXPECT_EQ(fixture.Bytes(".jhr"), jhr);
  EXPECT_EQ(fixture.Bytes(".jdx"), jdx);
}

// An index whose slot 1 points at message 2's header: a change to message 1
// would rewrite message 2 (a readdress marking it Deleted with no text).
// Changes refuse it, and both files stay as they were.
TEST(DamagedBaseTest, ChangesRefuseAHeaderOfAnotherMessage) {
  JamFixture fixture;
  fixture.Make(2);
  const Layout layout = LayoutOf(fixture);
  fixture.PutLe32(".jdx", kHdrOffsetOffset, layout.hdr);
  const std::vector<std::uint8_t> jhr = fixture.Bytes(".jhr"), jdx = fixture.Bytes(".jdx");
  {
    auto base = fixture.Open();
    ASSERT_TRUE(base->Lock().ok());
    const Status status = base->ReplaceHeader(1, HeaderRecord{});
    EXPECT_EQ(status.kind(), Status::Kind::kDamaged);
    EXPECT_EQ(status.reason(), "message 1: the index points at the header of message 2");
    EXPECT_EQ(base->DeleteMessage(1).kind(), Status::Kind::kDamaged);
    EXPECT_EQ(base->UpdateFixedHeader(1, FixedHeader{}).kind(), Status::Kind::kDamaged);
  }
  EXPECT_EQ(fixture.Bytes(".jhr"), jhr);
  EXPECT_EQ(fixture.Bytes(".jdx"), jdx);
}

}  // namespace
}  // namespace listgate::jam
