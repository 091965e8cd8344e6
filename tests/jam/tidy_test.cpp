// What a writer stopped or failed in the middle of a change leaves in a JAM
// base, and Tidy making the base structurally whole again: each case a base
// of two messages with one kind of leftover, made byte by byte.
#include <gtest/gtest.h>

#include <functional>

#include "jam/message_base.h"
#include "tests/jam/jam_fixture.h"
#include "tests/support/area_structure.h"

namespace listgate::jam {
namespace {

using testing::JamFixture;
using testing::Netmail;

// The bytes of a third message's header that no index record points at.
std::vector<std::uint8_t> OrphanHeader(std::uint32_t txtOffset) {
  HeaderRecord header = Netmail("Sysop", "Nobody", "Never indexed");
  header.fixed.messageNumber = 3;
  header.fixed.txtOffset = txtOffset;
  header.fixed.txtLen = 7;
  return EncodeHeaderRecord(header);
}

void Append(const JamFixture& fixture, const char* extension, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> all = fixture.Bytes(extension);
  all.insert(all.end(), bytes.begin(), bytes.end());
  fixture.Put(extension, all);
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

TEST(TidyTest, ABaseAWriterLeftHalfChangedIsMadeWholeAgain) {
  struct Case {
    const char* what;
    std::function<void(JamFixture&)> damage;
    bool sizesAsBefore;  // what was added is cut off again
    std::size_t repairs;
  };
  const Case cases[] = {
      {"a header appended at the end, never indexed, and its text",
       [](JamFixture& f) {
         const auto at = static_cast<std::uint32_t>(f.Size(".jdt"));
         Append(f, ".jdt", Text("Orphan\r"));
         Append(f, ".jhr", OrphanHeader(at));
       },
       true, 2},
      {"a header torn at the end",
       [](JamFixture& f) {
         const auto header = OrphanHeader(0);
         Append(f, ".jhr", std::vector<std::uint8_t>(header.begin(), header.begin() + 50));
       },
       true, 1},
      {"a torn index record at the end",
       [](JamFixture& f) { Append(f, ".jdx", {1, 2, 3}); },
       true, 1},
      {"text no header uses at the end of .jdt",
       [](JamFixture& f) { Append(f, ".jdt", Text("half a text")); },
       true, 1},
      {"a wrong count of active messages",
       [](JamFixture& f) { f.PutLe32(".jhr", 12, 7); },
       true, 0},
  };
  for (const Case& c : cases) {
    JamFixture fixture;
    fixture.Make(2);
    const std::uint64_t jhr = fixture.Size(".jhr"), jdt = fixture.Size(".jdt"), jdx = fixture.Size(".jdx");
    c.damage(fixture);
    // The damage shows: in the structure, or as text nobody uses.
    EXPECT_TRUE(!listgate::testing::JamStructureFaults(fixture.base()).empty() || fixture.Size(".jdt") != jdt)
        << c.what;
    {
      auto base = fixture.Open();
      ASSERT_TRUE(base->Lock().ok());
      std::vector<std::string> repairs;
      ASSERT_TRUE(base->Tidy(repairs).ok()) << c.what;
      EXPECT_EQ(repairs.size(), c.repairs) << c.what;
    }
    EXPECT_EQ(listgate::testing::Lines(listgate::testing::JamStructureFaults(fixture.base())), "") << c.what;
    if (c.sizesAsBefore) {
      EXPECT_EQ(fixture.Size(".jhr"), jhr) << c.what;
      EXPECT_EQ(fixture.Size(".jdt"), jdt) << c.what;
      EXPECT_EQ(fixture.Size(".jdx"), jdx) << c.what;
    }
    auto base = fixture.Open(MessageBase::Access::kReadOnly);
    for (std::uint32_t number : {1u, 2u}) {
      Message message;
      ASSERT_TRUE(base->ReadMessage(number, message).ok()) << c.what;
      EXPECT_EQ(message.text, "Text " + std::to_string(number) + "\r") << c.what;
    }
  }
}

// A header no index points at, with a message in use behind it (a tosser
// appended after the stopped writer): it cannot be cut off, so it is marked
// Deleted, its text given up; the message behind stays as it is.
TEST(TidyTest, AHeaderNoIndexPointsAtWithAMessageBehindItIsMarkedDeleted) {
  JamFixture fixture;
  fixture.Make(2);
  const auto orphanAt = fixture.Size(".jhr");
  Append(fixture, ".jhr", OrphanHeader(0));
  {
    auto base = fixture.Open();
    ASSERT_TRUE(base->Lock().ok());
    std::uint32_t number = 0;
    ASSERT_TRUE(base->AppendMessage(Netmail("Sysop", "To 3", "Behind"), "Text 3\r", number).ok());
    std::vector<std::string> repairs;
    ASSERT_TRUE(base->Tidy(repairs).ok());
    EXPECT_EQ(repairs, std::vector<std::string>{".jhr: 1 headers no index record points at marked Deleted"});
  }
  EXPECT_EQ(listgate::testing::Lines(listgate::testing::JamStructureFaults(fixture.base())), "");
  FixedHeader fixed;
  std::uint32_t subfieldLen = 0;
  std::string reason;
  const auto jhr = fixture.Bytes(".jhr");
  ASSERT_TRUE(DecodeFixedHeader(std::span(jhr.data() + orphanAt, kFixedHeaderSize), fixed, subfieldLen, reason));
  EXPECT_TRUE(fixed.deleted());
  EXPECT_EQ(fixed.txtLen, 0u);
  auto base = fixture.Open(MessageBase::Access::kReadOnly);
  Message third;
  ASSERT_TRUE(base->ReadMessage(3, third).ok());
  EXPECT_EQ(third.text, "Text 3\r");
}

// A torn header with a message in use behind it cannot be repaired without
// losing that message: it is left, and said.
TEST(TidyTest, ATornHeaderWithAMessageInUseBehindItIsLeftAndSaid) {
  JamFixture fixture;
  fixture.Make(3);
  std::vector<std::uint8_t> jhr = fixture.Bytes(".jhr");
  const std::uint32_t second = fixture.Le32(".jdx", 8 + 4);
  jhr[second] = 'X';  // the second header's signature
  fixture.Put(".jhr", jhr);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  std::vector<std::string> repairs;
  ASSERT_TRUE(base->Tidy(repairs).ok());
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0], ".jhr: bad signature at byte " + std::to_string(second) +
                            ", with headers in use behind it; left as it is");
  base.reset();
  EXPECT_EQ(fixture.Bytes(".jhr"), jhr);
}

}  // namespace
}  // namespace listgate::jam
