// A base made, appended to, changed and deleted from through MessageBase,
// and read back: what lands in each file, and that ActiveMsgs and ModCounter
// follow every change.
#include "jam/message_base.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jam/jam_crc.h"
#include "files/temporary_name.h"
#include "tests/jam/jam_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace listgate::jam {
namespace {

using testing::JamFixture;
using testing::Netmail;

// A failed EXPECT does not end the helper: the failure is reported and the test goes on with
// whatever the header holds.
BaseHeader BaseOf(const MessageBase& base) {
  BaseHeader header;
  const Status status = base.ReadBaseHeader(header);
  EXPECT_TRUE(status.ok()) << status.reason();
  return header;
}

Message Read(const MessageBase& base, std::uint32_t number) {
  Message message;
  const Status status = base.ReadMessage(number, message);
  EXPECT_TRUE(status.ok()) << status.reason();
  return message;
}

// Writes need the lock. Tests that get their base from fixture.Open() call Lock() first, while a
// base from fixture.Create() takes appends at once.
std::uint32_t Append(MessageBase& base, const HeaderRecord& header, std::string_view text) {
  std::uint32_t number = 0;
  const Status status = base.AppendMessage(header, text, number);
  EXPECT_TRUE(status.ok()) << status.reason();
  return number;
}

TEST(MessageBaseTest, CreateWritesAnEmptyBase) {
  JamFixture fixture;
  auto base = fixture.Create();
  const BaseHeader header = BaseOf(*base);
  EXPECT_EQ(header.dateCreated, 1700000000u);
  EXPECT_EQ(header.modCounter, 0u);
  EXPECT_EQ(header.activeMsgs, 0u);
  EXPECT_EQ(header.passwordCrc, kNone);
  EXPECT_EQ(header.baseMsgNum, 1u);
  // An empty base is a lone 1024-byte header block; the other three files exist but hold no bytes.
  EXPECT_EQ(fixture.Size(".jhr"), 1024u);
  for (const char* extension : {".jdt", ".jdx", ".jlr"}) EXPECT_EQ(fixture.Size(extension), 0u) << extension;
  std::vector<IndexEntry> entries;
  ASSERT_TRUE(base->ListMessages(entries).ok());
  EXPECT_TRUE(entries.empty());
}

TEST(MessageBaseTest, CreateNeverTouchesWhatExists) {
  JamFixture fixture;
  fixture.Make(1);
  std::unique_ptr<MessageBase> base;
  Status status = MessageBase::Create(fixture.base(), 1, base);
  EXPECT_EQ(status.kind(), Status::Kind::kRefused);
  EXPECT_EQ(status.reason(), fixture.file(".jhr") + " exists already");

  JamFixture other;
  // Here there is no .jhr, just a .jdt with bytes in it. Create has to refuse this too, and
  // without making a .jhr, or the old text would lie in the text file of a new base.
  other.dir().Write("netmail.jdt", "old text");
  status = MessageBase::Create(other.base(), 1, base);
  EXPECT_EQ(status.reason(), other.file(".jdt") + " exists and is not empty");
  EXPECT_EQ(other.dir().Read("netmail.jdt"), "old text");
  EXPECT_FALSE(std::filesystem::exists(other.file(".jhr")));
}

// Creating a base wrote its header block under a name of its own making,
// past the file-system seam: no fault test could reach it, and a killed
// run's leftover was never swept. Each operation of Create now goes through
// the seam; failing each in turn leaves no .jhr (so the base is made again
// from the start) and no temporary file, or a whole, empty base.
TEST(MessageBaseTest, CreatingABaseGoesThroughTheFileSystemAndLeavesNoHalfMadeBase) {
  // failAt picks the operation that fails. Each round starts in a new folder and raises it by one,
  // until it is past the last operation, Create succeeds and the break below ends the loop. The
  // bound of 20 stops the test if Create does not succeed at all.
  for (int failAt = 1;; ++failAt) {
    ASSERT_LT(failAt, 20) << "never completes";
    JamFixture fixture;
    listgate::testing::FaultyFileSystem files(failAt);
    std::unique_ptr<MessageBase> base;
    const Status status = MessageBase::Create(fixture.base(), 1, base, nullptr, &files);
    // This runs before the status is looked at, so it covers failed and completed rounds alike.
    for (const auto& item : std::filesystem::directory_iterator(fixture.dir().path())) {
      EXPECT_FALSE(listgate::files::IsTemporaryName(item.path().filename().string())) << item.path() << ", fault " << failAt;
    }
    if (!status.ok()) {
      EXPECT_EQ(status.kind(), Status::Kind::kSystem) << failAt;
      // A fault after the header got its name, such as one in the folder's sync, can leave a .jhr
      // behind; it must then have its full size.
      if (std::filesystem::exists(fixture.file(".jhr"))) {
        EXPECT_EQ(std::filesystem::file_size(fixture.file(".jhr")), kBaseHeaderSize) << failAt;
      }
      continue;
    }
    ASSERT_NE(base, nullptr);
    BaseHeader header;
    ASSERT_TRUE(base->ReadBaseHeader(header).ok());
    EXPECT_EQ(header.dateCreated, 1u);
    for (const char* extension : {".jdt", ".jdx", ".jlr"}) {
      EXPECT_EQ(std::filesystem::file_size(fixture.file(extension)), 0u) << extension;
    }
    EXPECT_GE(files.calls(), 7);  // three new files, the header's create, write, sync and name, the folder's sync
    break;
  }
}

TEST(MessageBaseTest, AppendedMessageReadsBackWhole) {
  JamFixture fixture;
  auto base = fixture.Create();
  HeaderRecord header = Netmail("Sysop Ten", "Anna Listed", "Hello");
  header.subfields.push_back({kSubfieldReplyId, 0, "2:240/5 11112222"});
  header.fixed.msgIdCrc = 1234;  // set by the call, whatever the caller gave
  EXPECT_EQ(Append(*base, header, "First line\rSecond line\r"), 1u);
  EXPECT_EQ(Append(*base, Netmail("Sysop", "Bert", "Again"), "Two\r"), 2u);

  const Message first = Read(*base, 1);
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.text, "First line\rSecond line\r");
  EXPECT_EQ(first.header.subfields, header.subfields);
  EXPECT_EQ(first.header.fixed.messageNumber, 1u);
  EXPECT_EQ(first.header.fixed.attribute, kAttrLocal | kAttrTypeNet | kAttrPrivate);
  EXPECT_EQ(first.header.fixed.dateWritten, 1797242400u);
  EXPECT_EQ(first.header.fixed.txtOffset, 0u);
  // 11 bytes for the first line with its carriage return, 12 for the second.
  EXPECT_EQ(first.header.fixed.txtLen, 23u);
  // Both CRCs are worked out from the subfields of the message: its own id gives msgIdCrc in place
  // of the caller's 1234, and the reply id pushed above gives replyCrc. Without a reply id, as in
  // the second message, replyCrc is kNone.
  EXPECT_EQ(first.header.fixed.msgIdCrc, JamCrc("2:240/1 6a1b2c3d"));
  EXPECT_EQ(first.header.fixed.replyCrc, JamCrc("2:240/5 11112222"));
  // The receiver was given as "Anna Listed" and the CRC is that of the lower-case name, so it does
  // not depend on letter case. The first header starts at 1024, right behind the base header.
  EXPECT_EQ(first.index, (IndexRecord{JamCrc("anna listed"), 1024}));

  const Message second = Read(*base, 2);
  EXPECT_EQ(second.text, "Two\r");
  // Texts lie one after the other in .jdt, so the second begins where the 23 bytes of the first
  // end.
  EXPECT_EQ(second.header.fixed.txtOffset, 23u);
  EXPECT_EQ(second.header.fixed.replyCrc, kNone);
  // The second header follows the first one directly: the base header, then 76 fixed bytes, then
  // the first message's subfields, the added reply id included.
  EXPECT_EQ(second.index.hdrOffset, 1024u + 76 + SubfieldBytes(header.subfields));

  std::vector<IndexEntry> entries;
  ASSERT_TRUE(base->ListMessages(entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 1u);
  EXPECT_EQ(entries[1].number, 2u);
  EXPECT_EQ(fixture.Size(".jdx"), 16u);
}

TEST(MessageBaseTest, UserCrcIsNoneWithoutAReceiver) {
  JamFixture fixture;
  auto base = fixture.Create();
  HeaderRecord header = Netmail("Sysop", "x", "No receiver");
  std::erase_if(header.subfields, [](const Subfield& s) { return s.loId == kSubfieldReceiverName; });
  // This relies on Netmail putting the MSGID last in its list; another subfield added after it
  // there would be the one removed here.
  header.subfields.erase(header.subfields.end() - 1);  // and no MSGID
  Append(*base, header, "x\r");
  const Message message = Read(*base, 1);
  // kNone stands for a CRC that has no subfield to be worked out from.
  EXPECT_EQ(message.index.userCrc, kNone);
  EXPECT_EQ(message.header.fixed.msgIdCrc, kNone);
}

TEST(MessageBaseTest, EmptyTextTakesNoBytes) {
  JamFixture fixture;
  auto base = fixture.Create();
  Append(*base, Netmail("Sysop", "Anna", "One"), "abc\r");
  Append(*base, Netmail("Sysop", "Anna", "Empty"), "");
  const Message empty = Read(*base, 2);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.header.fixed.txtLen, 0u);
  // The offset is still the end of the text file, 4 bytes in after "abc\r", although nothing is
  // stored there.
  EXPECT_EQ(empty.header.fixed.txtOffset, 4u);
  EXPECT_EQ(fixture.Size(".jdt"), 4u);
}

// ActiveMsgs and ModCounter after each step of one base's life.
TEST(MessageBaseTest, CountersFollowEveryChange) {
  JamFixture fixture;
  auto base = fixture.Create();
  // active and modCounter are the values expected in the base header once run has returned.
  struct Step {
    const char* name;
    std::function<Status(MessageBase&)> run;
    std::uint32_t active, modCounter;
  };
  // Reads the stored header first, so that nothing but the attribute bits differs in the update. A
  // bit given in both set and clear ends up cleared.
  const auto withAttribute = [](MessageBase& b, std::uint32_t number, std::uint32_t set, std::uint32_t clear) {
    Message message;
    if (Status status = b.ReadMessage(number, message); !status.ok()) return status;
    FixedHeader fixed = message.header.fixed;
    fixed.attribute = (fixed.attribute | set) & ~clear;
    return b.UpdateFixedHeader(number, fixed);
  };
  const auto append = [](MessageBase& b) {
    std::uint32_t number = 0;
    return b.AppendMessage(Netmail("Sysop", "Anna", "S"), "t\r", number);
  };
  // The steps build on one another, so their order is part of the test. ActiveMsgs follows the
  // Deleted bit: marking 2 takes it from 3 to 2, marking 2 again leaves it at 2, clearing the bit
  // gives 3. ModCounter goes up by one at each step, even at the one that changes no bit.
  const Step steps[] = {
      {"append 1", append, 1, 1},
      {"append 2", append, 2, 2},
      {"append 3", append, 3, 3},
      {"mark 1 Sent", [&](MessageBase& b) { return withAttribute(b, 1, kAttrSent, 0); }, 3, 4},
      {"mark 2 Deleted in its header", [&](MessageBase& b) { return withAttribute(b, 2, kAttrDeleted, 0); }, 2, 5},
      {"mark 2 Deleted again", [&](MessageBase& b) { return withAttribute(b, 2, kAttrDeleted, 0); }, 2, 6},
      {"clear Deleted of 2", [&](MessageBase& b) { return withAttribute(b, 2, 0, kAttrDeleted); }, 3, 7},
      {"delete 3", [](MessageBase& b) { return b.DeleteMessage(3); }, 2, 8},
      {"replace the header of 1",
       [](MessageBase& b) { return b.ReplaceHeader(1, Netmail("Sysop", "Anna", "Longer subject")); }, 2, 9},
      {"append a Deleted message",
       [](MessageBase& b) {
         std::uint32_t number = 0;
         return b.AppendMessage(Netmail("S", "A", "S", kAttrLocal | kAttrDeleted), "", number);
       },
       2, 10},
  };
  for (const Step& step : steps) {
    const Status status = step.run(*base);
    // ASSERT, because the values expected of the later steps hold only if this one was done.
    ASSERT_TRUE(status.ok()) << step.name << ": " << status.reason();
    const BaseHeader header = BaseOf(*base);
    EXPECT_EQ(header.activeMsgs, step.active) << step.name;
    EXPECT_EQ(header.modCounter, step.modCounter) << step.name;
  }
}

TEST(MessageBaseTest, ModCounterWrapsAndActiveMsgsStopsAtZero) {
  JamFixture fixture;
  fixture.Make(1);
  // Both counters are put at their edges directly in the file. The delete adds one to 0xFFFFFFFF,
  // which gives 0, but must not take one from 0, which would give 4294967295 active messages.
  fixture.PutLe32(".jhr", kModCounterOffset, 0xFFFFFFFF);
  fixture.PutLe32(".jhr", kActiveMsgsOffset, 0);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  ASSERT_TRUE(base->DeleteMessage(1).ok());
  EXPECT_EQ(BaseOf(*base).modCounter, 0u);
  EXPECT_EQ(BaseOf(*base).activeMsgs, 0u);
}

TEST(MessageBaseTest, FixedHeaderUpdateKeepsNumberTextAndSubfields) {
  JamFixture fixture;
  fixture.Make(2);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  const Message before = Read(*base, 1);
  FixedHeader fixed = before.header.fixed;
  fixed.attribute |= kAttrSent | kAttrOrphan;
  fixed.dateProcessed = 1797250000;
  fixed.messageNumber = 99;  // kept as stored
  fixed.txtLen = 0;          // kept as stored
  ASSERT_TRUE(base->UpdateFixedHeader(1, fixed).ok());
  const Message after = Read(*base, 1);
  EXPECT_EQ(after.header.fixed.attribute, before.header.fixed.attribute | kAttrSent | kAttrOrphan);
  EXPECT_EQ(after.header.fixed.dateProcessed, 1797250000u);
  EXPECT_EQ(after.header.fixed.messageNumber, 1u);
  EXPECT_EQ(after.header.subfields, before.header.subfields);
  EXPECT_EQ(after.text, before.text);
  // The index record is unchanged, so the header was rewritten in its place, not appended as a
  // grown one is by ReplaceHeader.
  EXPECT_EQ(after.index, before.index);
  EXPECT_EQ(Read(*base, 2).text, "Text 2\r");
}

// Many marks in one call: each message answered on its own (a deleted slot,
// a number past the index), the others changed as one call each would
// change them, ActiveMsgs moved by all and ModCounter raised once.
TEST(MessageBaseTest, BatchFixedHeaderUpdateAnswersEachMessageAndCountsOnce) {
  JamFixture fixture;
  fixture.Make(3);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  // Empties the index slot of 2, so that the batch below meets a number within the range that has
  // no message, besides 9, which is past the range.
  ASSERT_TRUE(base->DeleteMessage(2).ok());
  const BaseHeader before = BaseOf(*base);
  const Message one = Read(*base, 1), three = Read(*base, 3);
  FixedHeader sent = one.header.fixed, deleted = three.header.fixed;
  sent.attribute |= kAttrSent | kAttrOrphan;
  sent.txtLen = 0;  // kept as stored
  deleted.attribute |= kAttrDeleted;
  std::vector<Status> results;
  // Results follow the order of the request, not the numbers: results[2] belongs to number 9 and
  // results[3] to message 3. The call itself returns ok although two entries were not found, so a
  // caller has to look at the results as well.
  ASSERT_TRUE(base->UpdateFixedHeaders({{1, sent}, {2, sent}, {9, sent}, {3, deleted}}, results).ok());
  ASSERT_EQ(results.size(), 4u);
  EXPECT_TRUE(results[0].ok()) << results[0].reason();
  EXPECT_EQ(results[1].kind(), Status::Kind::kNotFound);
  EXPECT_EQ(results[2].kind(), Status::Kind::kNotFound);
  EXPECT_TRUE(results[3].ok()) << results[3].reason();
  const Message after = Read(*base, 1);
  EXPECT_EQ(after.header.fixed.attribute, one.header.fixed.attribute | kAttrSent | kAttrOrphan);
  EXPECT_EQ(after.header.subfields, one.header.subfields);
  EXPECT_EQ(after.text, one.text);
  const BaseHeader counted = BaseOf(*base);
  EXPECT_EQ(counted.modCounter, before.modCounter + 1);
  // One less for message 3 alone; Sent and Orphan on message 1 do not touch the count.
  EXPECT_EQ(counted.activeMsgs, before.activeMsgs - 1);
}

TEST(MessageBaseTest, GrownHeaderIsAppendedAndTheOldOneRetired) {
  JamFixture fixture;
  fixture.Make(2);
  // The grown header is appended, so the size before the call is the offset at which it has to
  // start.
  const std::uint64_t jhrBefore = fixture.Size(".jhr");
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  const Message before = Read(*base, 1);

  HeaderRecord grown = before.header;
  for (Subfield& subfield : grown.subfields) {
    if (subfield.loId == kSubfieldDAddress) subfield.data = "2:240/5";  // the point removed
    if (subfield.loId == kSubfieldReceiverName) subfield.data = "Someone Else";
  }
  grown.subfields.push_back({kSubfieldFtsKludge, 0, "Via ListGate 2:240/1"});
  ASSERT_TRUE(base->ReplaceHeader(1, grown).ok());

  const Message after = Read(*base, 1);
  // The index record changes in both halves: the CRC of the new receiver, and the offset of the
  // appended header.
  EXPECT_EQ(after.index, (IndexRecord{JamCrc("someone else"), static_cast<std::uint32_t>(jhrBefore)}));
  EXPECT_EQ(after.header.subfields, grown.subfields);
  EXPECT_EQ(after.header.fixed.messageNumber, 1u);
  // The text is not copied: the new header points at the same place in .jdt.
  EXPECT_EQ(after.header.fixed.txtOffset, before.header.fixed.txtOffset);
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(fixture.Size(".jhr"), jhrBefore + 76 + SubfieldBytes(grown.subfields));

  // The old header stays where it was, Deleted and without text.
  base.reset();
  // The index now points at the new header, so the old one is decoded from the raw file. The span
  // runs on to the end of .jhr; the decoder takes the record's length from its SubfieldLen and
  // accepts the bytes that follow.
  HeaderRecord old;
  std::string reason;
  const std::vector<std::uint8_t> jhr = fixture.Bytes(".jhr");
  ASSERT_TRUE(DecodeHeaderRecord(std::span(jhr).subspan(before.index.hdrOffset), old, reason)) << reason;
  EXPECT_TRUE(old.fixed.deleted());
  // With its length at 0 the old header no longer lays claim to the text, which now belongs to the
  // new header.
  EXPECT_EQ(old.fixed.txtLen, 0u);
  EXPECT_EQ(old.subfields, before.header.subfields);
}

// A batch is the single operation of each of its messages, with the syncs
// and the base header write of one.
TEST(MessageBaseTest, BatchAppendNumbersInOrderAndCountsOnce) {
  JamFixture fixture;
  fixture.Make(1);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  std::vector<NewMessage> batch(3);
  batch[0] = {Netmail("Sysop", "Anna", "First"), "One\r"};
  batch[1] = {Netmail("Sysop", "Bert", "Empty"), ""};
  batch[2] = {Netmail("Sysop", "Carl", "Gone", kAttrLocal | kAttrDeleted), "Three\r"};
  std::vector<std::uint32_t> numbers;
  ASSERT_TRUE(base->AppendMessages(batch, numbers).ok());
  // Make(1) used number 1, so the batch gets 2, 3 and 4 in the order given.
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{2, 3, 4}));
  const Message one = Read(*base, 2), empty = Read(*base, 3), gone = Read(*base, 4);
  EXPECT_EQ(one.text, "One\r");
  EXPECT_EQ(one.index.userCrc, JamCrc("Anna"));
  EXPECT_EQ(one.header.fixed.msgIdCrc, JamCrc("2:240/1 6a1b2c3d"));
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.header.fixed.txtLen, 0u);
  EXPECT_EQ(gone.text, "Three\r");
  // "One\r" takes 4 bytes and the empty text none, so the third text starts 4 bytes after the
  // first of the batch.
  EXPECT_EQ(gone.header.fixed.txtOffset, one.header.fixed.txtOffset + 4);
  EXPECT_EQ(BaseOf(*base).activeMsgs, 3u);  // the Deleted one is not counted
  EXPECT_EQ(BaseOf(*base).modCounter, 2u);  // Make's append, then one for the batch
  // An empty batch succeeds and clears the numbers left from the call before.
  EXPECT_TRUE(base->AppendMessages({}, numbers).ok());
  EXPECT_TRUE(numbers.empty());
}

TEST(MessageBaseTest, BatchReplaceRetiresEveryOldHeader) {
  JamFixture fixture;
  fixture.Make(3);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  // Read before the replacement to keep the old header offsets, which the index no longer holds
  // afterwards.
  const Message first = Read(*base, 1), third = Read(*base, 3);
  std::vector<NewHeader> batch = {{1, Netmail("Sysop", "One again", "Longer subject one")},
                                  {3, Netmail("Sysop", "Three again", "Longer subject three")}};
  ASSERT_TRUE(base->ReplaceHeaders(batch).ok());
  EXPECT_EQ(Read(*base, 1).header.First(kSubfieldReceiverName), "One again");
  // The new header was built by Netmail, not copied from the stored message. Its text is still
  // found because ReplaceHeaders carries the stored text offset and length over.
  EXPECT_EQ(Read(*base, 1).text, "Text 1\r");
  EXPECT_EQ(Read(*base, 3).header.First(kSubfieldSubject), "Longer subject three");
  EXPECT_EQ(Read(*base, 3).text, "Text 3\r");
  EXPECT_EQ(Read(*base, 2).text, "Text 2\r");
  EXPECT_EQ(BaseOf(*base).activeMsgs, 3u);
  base.reset();
  // The retired headers are looked up in the raw .jhr at their old offsets.
  for (const Message& old : {first, third}) {
    const std::uint32_t attribute = fixture.Le32(".jhr", old.index.hdrOffset + kAttributeOffset);
    EXPECT_EQ(attribute & kAttrDeleted, kAttrDeleted) << old.number;
    EXPECT_EQ(fixture.Le32(".jhr", old.index.hdrOffset + kTxtLenOffset), 0u) << old.number;
  }
}

// Batches read and write .jhr a window at a time and the index in runs:
// across many windows, each message changed is changed as asked and every
// other byte of the base stays as it was.
TEST(MessageBaseTest, BatchesWiderThanAWindowChangeTheirMessagesAndNothingElse) {
  JamFixture fixture;
  constexpr std::uint32_t kCount = 1500;  // about 300 KiB of headers: several windows
  auto base = fixture.Create();
  std::vector<NewMessage> made(kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    made[i] = {Netmail("Sysop", "To " + std::to_string(i + 1), "Subject"), "Text " + std::to_string(i + 1) + "\r"};
  }
  std::vector<std::uint32_t> numbers;
  ASSERT_TRUE(base->AppendMessages(std::move(made), numbers).ok());
  // One more than kCount, so that the message number is the subscript; element 0 stays unused.
  std::vector<Message> before(kCount + 1);
  for (std::uint32_t number = 1; number <= kCount; ++number) before[number] = Read(*base, number);
  // The raw bytes are kept beside the decoded messages: the messages show that the changes were
  // made as asked, the bytes show that nothing else moved.
  const std::vector<std::uint8_t> jhrBefore = fixture.Bytes(".jhr"), jdxBefore = fixture.Bytes(".jdx");
  // Guards the test itself: with headers of 256 KiB or less, the batches might no longer cross
  // several windows.
  ASSERT_GT(jhrBefore.size(), 4u * 64 * 1024);

  // The two sets must not overlap, since the checks below take one branch per message: 77 divides
  // by both 7 and 11 and counts as marked, not as readdressed. Messages in neither set have to
  // stay untouched.
  const auto marked = [](std::uint32_t number) { return number % 7 == 0; };
  const auto readdressed = [](std::uint32_t number) { return number % 11 == 0 && number % 7 != 0; };
  std::vector<std::pair<std::uint32_t, FixedHeader>> marks;
  std::vector<NewHeader> grown;
  for (std::uint32_t number = 1; number <= kCount; ++number) {
    if (marked(number)) {
      FixedHeader fixed = before[number].header.fixed;
      fixed.attribute |= kAttrSent | kAttrOrphan;
      marks.emplace_back(number, fixed);
    } else if (readdressed(number)) {
      HeaderRecord header = before[number].header;
      header.subfields.push_back({kSubfieldFtsKludge, 0, "Via ListGate 2:240/1 " + std::to_string(number)});
      grown.push_back(NewHeader{number, std::move(header)});
    }
  }
  std::vector<Status> results;
  ASSERT_TRUE(base->UpdateFixedHeaders(marks, results).ok());
  for (const Status& result : results) EXPECT_TRUE(result.ok()) << result.reason();
  // The headers in grown were read before the marks were made. As no message is in both sets, no
  // mark is overwritten by an older header here.
  ASSERT_TRUE(base->ReplaceHeaders(grown).ok());

  for (std::uint32_t number = 1; number <= kCount; ++number) {
    const Message after = Read(*base, number);
    const Message& was = before[number];
    EXPECT_EQ(after.text, was.text) << number;
    if (marked(number)) {
      EXPECT_EQ(after.header.fixed.attribute, was.header.fixed.attribute | kAttrSent | kAttrOrphan) << number;
      EXPECT_EQ(after.header.subfields, was.header.subfields) << number;
    } else if (readdressed(number)) {
      // An offset at or past the old end of .jhr shows that the header was appended, not written
      // over the old one.
      EXPECT_GE(after.index.hdrOffset, jhrBefore.size()) << number;
      EXPECT_EQ(after.header.subfields.back().data, "Via ListGate 2:240/1 " + std::to_string(number));
    } else {
      EXPECT_EQ(after.index, was.index) << number;
      EXPECT_EQ(after.header, was.header) << number;
    }
  }
  base.reset();
  // Byte for byte: the headers neither marked nor retired, and the index
  // records of the messages not readdressed.
  const std::vector<std::uint8_t> jhr = fixture.Bytes(".jhr"), jdx = fixture.Bytes(".jdx");
  // ASSERT, because the comparisons below read jdx as far as jdxBefore reached. The equal size
  // also shows that a replaced header gets no second index slot.
  ASSERT_EQ(jdx.size(), jdxBefore.size());
  for (std::uint32_t number = 1; number <= kCount; ++number) {
    const std::size_t slot = (number - 1) * kIndexRecordSize;
    // Marked messages are compared here too: a change of attributes leaves the index record alone.
    if (!readdressed(number)) {
      EXPECT_EQ(std::memcmp(jdx.data() + slot, jdxBefore.data() + slot, kIndexRecordSize), 0) << number;
    }
    const std::size_t at = before[number].index.hdrOffset;
    // The extent of the header in the file as it was before the batches: the fixed part plus the
    // subfields of that time.
    const auto size = static_cast<std::size_t>(kFixedHeaderSize + SubfieldBytes(before[number].header.subfields));
    // A retired header differs in its attribute and text length, so its Deleted bit is checked
    // instead of its bytes. Marked headers differ in their attribute and were checked through
    // ReadMessage above.
    if (readdressed(number)) {
      EXPECT_EQ(fidonet::LoadLe32(jhr.data() + at + kAttributeOffset) & kAttrDeleted, kAttrDeleted) << number;
    } else if (!marked(number)) {
      EXPECT_EQ(std::memcmp(jhr.data() + at, jhrBefore.data() + at, size), 0) << number;
    }
  }
}

TEST(MessageBaseTest, BatchReplaceRefusesANumberTwiceBeforeWritingAnything) {
  JamFixture fixture;
  fixture.Make(2);
  // .jhr holds the base header as well, so the comparison at the end also shows that the counters
  // did not move.
  const std::vector<std::uint8_t> jhr = fixture.Bytes(".jhr");
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  // The first entry is valid on its own, so the repeated number has to be found before any entry
  // is written; otherwise the file would have changed by the time of the refusal.
  const Status status = base->ReplaceHeaders({{1, Netmail("S", "A", "S")}, {1, Netmail("S", "B", "S")}});
  EXPECT_EQ(status.kind(), Status::Kind::kRefused);
  EXPECT_EQ(status.reason(), "message 1: given two new headers at once");
  base.reset();
  EXPECT_EQ(fixture.Bytes(".jhr"), jhr);
}

// A writer stopped between an index record and the base header leaves
// ActiveMsgs wrong; the count is made again from the index and the headers.
TEST(MessageBaseTest, RecountActiveCountsIndexedHeadersNotDeleted) {
  JamFixture fixture;
  fixture.Make(3);
  // Index records are 8 bytes long, so the one at 8 belongs to message 2. Its header offset leads
  // to the attribute, which is patched in the file directly and therefore not counted.
  const std::uint32_t hdrOffset = fixture.Le32(".jdx", 8 + kHdrOffsetOffset);
  fixture.PutLe32(".jhr", hdrOffset + kAttributeOffset,
                  fixture.Le32(".jhr", hdrOffset + kAttributeOffset) | kAttrDeleted);
  fixture.PutLe32(".jhr", kActiveMsgsOffset, 7);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  const std::uint32_t modCounter = BaseOf(*base).modCounter;
  std::uint32_t active = 0;
  ASSERT_TRUE(base->RecountActive(active).ok());
  // Three slots point at headers and one of these is Deleted, which gives 2; the stored 7 plays no
  // part in the count.
  EXPECT_EQ(active, 2u);
  EXPECT_EQ(BaseOf(*base).activeMsgs, 2u);
  EXPECT_EQ(BaseOf(*base).modCounter, modCounter + 1);
  ASSERT_TRUE(base->RecountActive(active).ok());
  EXPECT_EQ(BaseOf(*base).modCounter, modCounter + 1);  // right already: not written again
}

TEST(MessageBaseTest, DeleteClearsTheIndexSlot) {
  JamFixture fixture;
  fixture.Make(3);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  const Message before = Read(*base, 2);
  ASSERT_TRUE(base->DeleteMessage(2).ok());
  Message message;
  EXPECT_EQ(base->ReadMessage(2, message).reason(), "message 2: deleted");
  EXPECT_EQ(base->DeleteMessage(2).kind(), Status::Kind::kNotFound);
  std::vector<IndexEntry> entries;
  ASSERT_TRUE(base->ListMessages(entries).ok());
  // The listing skips the emptied slot but does not close the gap: message 3 keeps its number,
  // which comes from the position of its slot.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].number, 3u);
  base.reset();
  // The slot of message 2 begins at byte 8. Both halves, the CRC and the header offset, become
  // kNone.
  EXPECT_EQ(fixture.Le32(".jdx", 8), kNone);
  EXPECT_EQ(fixture.Le32(".jdx", 12), kNone);
  // The header is marked as well, so the deletion also shows in .jhr without the index.
  EXPECT_EQ(fixture.Le32(".jhr", before.index.hdrOffset + kAttributeOffset) & kAttrDeleted, kAttrDeleted);
}

// Some tools delete by setting the Deleted bit alone: the slot still points
// at the header, and the message must read as deleted, not as live mail.
TEST(MessageBaseTest, DeletedButStillIndexed) {
  JamFixture fixture;
  fixture.Make(2);
  const std::uint32_t hdrOffset = fixture.Le32(".jdx", 8 + kHdrOffsetOffset);
  fixture.PutLe32(".jhr", hdrOffset + kAttributeOffset,
                  fixture.Le32(".jhr", hdrOffset + kAttributeOffset) | kAttrDeleted);
  // Puts the count where it belongs with one live message left, so that a second decrease in
  // DeleteMessage would show as 0.
  fixture.PutLe32(".jhr", kActiveMsgsOffset, 1);
  auto base = fixture.Open();
  std::vector<IndexEntry> entries;
  ASSERT_TRUE(base->ListMessages(entries).ok());
  // The listing goes by filled slots and includes a message whose header is Deleted, so whoever
  // wants live mail has to check deleted() on the header.
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(Read(*base, 2).header.fixed.deleted());
  EXPECT_FALSE(Read(*base, 1).header.fixed.deleted());

  ASSERT_TRUE(base->Lock().ok());
  // The slot is still filled, so this succeeds, unlike a delete of a slot already emptied.
  ASSERT_TRUE(base->DeleteMessage(2).ok());
  EXPECT_EQ(BaseOf(*base).activeMsgs, 1u);  // it was not counted any more
}

TEST(MessageBaseTest, NumbersStartAtBaseMsgNum) {
  JamFixture fixture;
  fixture.Make(0);
  // A number is BaseMsgNum plus the position of the slot, so in this empty base the first append
  // gets 500.
  fixture.PutLe32(".jhr", kBaseMsgNumOffset, 500);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  EXPECT_EQ(Append(*base, Netmail("S", "A", "S"), "x\r"), 500u);
  EXPECT_EQ(Append(*base, Netmail("S", "A", "S"), "y\r"), 501u);
  Message message;
  // One below the first number and one above the last, so both ends of the range are tried.
  EXPECT_EQ(base->ReadMessage(499, message).reason(), "no message 499");
  EXPECT_EQ(base->ReadMessage(502, message).reason(), "no message 502");
  EXPECT_EQ(Read(*base, 501).text, "y\r");
}

TEST(MessageBaseTest, NoNumberLeftAboveTheLast) {
  JamFixture fixture;
  fixture.Make(1);
  fixture.PutLe32(".jhr", kBaseMsgNumOffset, 0xFFFFFFFF);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  // The message was appended as number 1 and is now found as 4294967295: the lookup goes by
  // BaseMsgNum and the slot, not by the number stored in the header.
  EXPECT_EQ(Read(*base, 0xFFFFFFFF).text, "Text 1\r");
  std::uint32_t number = 0;
  // The next number would be 0xFFFFFFFF + 1, which wraps to 0 in 32 bits, so the append has to be
  // refused.
  const Status status = base->AppendMessage(Netmail("S", "A", "S"), "x\r", number);
  EXPECT_EQ(status.reason(), "no message number left above 4294967295");
}

// A writer stopped in the middle of an index record leaves a fragment; it is
// no message, and the next append writes its record over it.
TEST(MessageBaseTest, IndexFragmentIsOverwrittenByTheNextAppend) {
  JamFixture fixture;
  fixture.Make(1);
  std::vector<std::uint8_t> jdx = fixture.Bytes(".jdx");
  // The file is now 11 bytes long: one whole record and three bytes that make none.
  jdx.insert(jdx.end(), {0x12, 0x34, 0x56});
  fixture.Put(".jdx", jdx);
  auto base = fixture.Open();
  std::vector<IndexEntry> entries;
  ASSERT_TRUE(base->ListMessages(entries).ok());
  EXPECT_EQ(entries.size(), 1u);
  ASSERT_TRUE(base->Lock().ok());
  EXPECT_EQ(Append(*base, Netmail("S", "A", "S"), "x\r"), 2u);
  // The new record starts at 8, over the fragment, and ends at 16. Written at the end of the file
  // it would start at 11, off the 8-byte grid by which slots are found.
  EXPECT_EQ(fixture.Size(".jdx"), 16u);
  EXPECT_EQ(Read(*base, 2).text, "x\r");
}

TEST(MessageBaseTest, SubfieldsUpToTheLimit) {
  JamFixture fixture;
  auto base = fixture.Create();
  HeaderRecord header;
  // The limit covers the 8-byte head too, so this data makes a subfield of exactly 1048576 bytes.
  // The one byte added further down takes it over the limit.
  header.subfields = {{kSubfieldFtsKludge, 0, std::string(kMaxSubfieldLen - 8, 'x')}};
  EXPECT_EQ(Append(*base, header, "x\r"), 1u);
  EXPECT_EQ(Read(*base, 1).header.subfields, header.subfields);
  header.subfields[0].data += 'x';
  std::uint32_t number = 0;
  const Status status = base->AppendMessage(header, "x\r", number);
  EXPECT_EQ(status.reason(), "subfields of 1048577 bytes, more than 1048576");
}

TEST(MessageBaseTest, WritesNeedTheLockAndWriteAccess) {
  JamFixture fixture;
  fixture.Make(1);
  {
    auto base = fixture.Open();
    std::uint32_t number = 0;
    // Open does not take the lock by itself, so a writable base refuses changes until Lock() is
    // called.
    const Status status = base->AppendMessage(Netmail("S", "A", "S"), "x\r", number);
    EXPECT_EQ(status.kind(), Status::Kind::kRefused);
    EXPECT_EQ(status.reason(), fixture.file(".jhr") + " is not locked");
    EXPECT_EQ(base->DeleteMessage(1).kind(), Status::Kind::kRefused);
  }
  auto readOnly = fixture.Open(MessageBase::Access::kReadOnly);
  // A read-only base cannot be locked, so it cannot meet the condition for writing; reading, as
  // the last check shows, needs no lock.
  EXPECT_EQ(readOnly->Lock().reason(), fixture.file(".jhr") + " is open read-only");
  EXPECT_EQ(readOnly->DeleteMessage(1).kind(), Status::Kind::kRefused);
  EXPECT_EQ(Read(*readOnly, 1).text, "Text 1\r");
}

}  // namespace
}  // namespace listgate::jam
