// Screen runs over a JAM netmail area, in process: the actions on the
// module's answers as JAM tools expect them, what the reader skips and what
// it logs, each message once across runs, the dry run, and whole-or-nothing
// changes under failing and killed file operations.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "files/intent_journal.h"
#include "jam/jam_crc.h"
#include "jam/jam_netmail.h"
#include "modulehost/change_intent.h"
#include "tests/support/area_structure.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/jam_screen_fixture.h"
#include "tests/support/screen_fixture.h"

namespace listgate::testing {
namespace {

using namespace jam;

std::string FakeModulePath() { return LISTGATE_FAKE_MODULE_PATH; }

using Stored = std::map<std::uint32_t, JamStored>;

// The messages of a run that were not there before: its notices.
Stored NewMessages(const Stored& before, const Stored& after) {
  Stored added;
  for (const auto& [number, message] : after) {
    if (!before.count(number)) added[number] = message;
  }
  return added;
}

// What the notices of a run say, without what differs from one run to the
// next (MSGID serial, date): one entry per notice.
std::multiset<std::string> NoticesSaying(const Stored& before, const Stored& after) {
  std::multiset<std::string> notices;
  for (const auto& [number, notice] : NewMessages(before, after)) {
    const HeaderRecord& h = notice.header;
    notices.insert(std::string(h.First(kSubfieldReceiverName)) + "|" + std::string(h.First(kSubfieldDAddress)) + "|" +
                   std::string(h.First(kSubfieldSubject)) + "|" + std::to_string(h.fixed.attribute) + "|" +
                   notice.text);
  }
  return notices;
}

// Active messages as the base header counts them, against what a reader sees.
void ExpectCountRight(const JamScreenFixture& area, const std::string& where) {
  EXPECT_EQ(area.BaseHeader().activeMsgs, area.Messages().size()) << where;
}

// The one-message-per-outcome base before a run, and what a clean run leaves.
struct Reference {
  Stored before, clean;
};

Reference CleanRun(const std::vector<std::string>& switches) {
  JamScreenFixture reference;
  reference.PutOnePerOutcome();
  Reference result;
  result.before = reference.Messages();
  reference.Run(reference.RealConfig(switches));
  result.clean = reference.Messages();
  return result;
}

// After a run that failed or died: every message as it was or as a clean run
// leaves it, and the two a clean run returns or forwards gone only with a
// notice stored. Answers the messages the run added.
Stored ExpectAsItWasOrDone(const Reference& reference, const Stored& after, const std::string& where) {
  for (const auto& [number, message] : reference.before) {
    const bool untouched = after.count(number) && after.at(number) == message;
    const bool done = reference.clean.count(number)
                          ? after.count(number) && after.at(number) == reference.clean.at(number)
                          : !after.count(number);
    EXPECT_TRUE(untouched || done) << "#" << number << ", " << where;
  }
  const Stored added = NewMessages(reference.before, after);
  for (const std::uint32_t number : {2u, 3u}) {
    if (!after.count(number)) {
      EXPECT_FALSE(added.empty()) << "#" << number << " deleted without a notice, " << where;
    }
  }
  return added;
}

// The base is structurally whole; with `logs`, the journal and the record
// beside it hold whole entries only.
void ExpectWhole(const JamScreenFixture& area, bool logs, const std::string& where) {
  EXPECT_EQ(Lines(JamStructureFaults(area.base())), "") << where;
  if (!logs) return;
  for (const char* suffix : {kJournalSuffix, kScreenedRecordSuffix}) {
    EXPECT_EQ(Lines(LogFaults(area.base() + suffix)), "") << where;
  }
}

// After the next, clean run: exactly what a clean run leaves, every notice
// once, ActiveMsgs right, the journal gone, the base and the logs whole.
void ExpectWhatACleanRunLeaves(const JamScreenFixture& area, const Reference& reference, const std::string& where) {
  const Stored final = area.Messages();
  for (const auto& [number, message] : reference.before) {
    EXPECT_EQ(final.count(number), reference.clean.count(number)) << "#" << number << ", " << where;
    if (reference.clean.count(number) && final.count(number)) {
      EXPECT_EQ(final.at(number), reference.clean.at(number)) << "#" << number << ", " << where;
    }
  }
  EXPECT_EQ(NoticesSaying(reference.before, final), NoticesSaying(reference.before, reference.clean)) << where;
  ExpectCountRight(area, where);
  EXPECT_FALSE(std::filesystem::exists(area.base() + kJournalSuffix)) << where;
  ExpectWhole(area, true, where);
}

TEST(JamScreenRunTest, EachOutcomeIsCarriedOut) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  const Stored before = area.Messages();
  const std::vector<std::uint8_t> jdxBefore = ReadBytes(area.base() + ".jdx");
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.screened, 5);
  EXPECT_EQ(summary.notices, 2);
  EXPECT_EQ(summary.rewritten, 3);
  EXPECT_EQ(summary.failed, 0);
  const Stored after = area.Messages();

  // Both listed, and both unlisted: untouched.
  EXPECT_EQ(after.at(1), before.at(1));
  EXPECT_EQ(after.at(4), before.at(4));
  // Notices sent: Sent and Orphan set in place, every other bit (Direct, a
  // JAM bit the module never sees in its word) and every subfield kept.
  for (const std::uint32_t number : {2u, 3u}) {
    JamStored expected = before.at(number);
    expected.header.fixed.attribute |= kAttrSent | kAttrOrphan;
    EXPECT_EQ(after.at(number), expected) << number;
  }
  // Crash mail to an unlisted point: to the boss, in a new header; the old
  // one retired (Deleted, no text) where it was.
  EXPECT_EQ(after.at(5).header.First(kSubfieldDAddress), "2:250/3");
  EXPECT_EQ(after.at(5).header.fixed.attribute, before.at(5).header.fixed.attribute);
  EXPECT_EQ(after.at(5).text, "Crash to a point\r");
  const std::uint32_t oldOffset = fidonet::LoadLe32(jdxBefore.data() + 4 * kIndexRecordSize + kHdrOffsetOffset);
  const std::vector<std::uint8_t> jhr = ReadBytes(area.base() + ".jhr");
  EXPECT_EQ(fidonet::LoadLe32(jhr.data() + oldOffset + kAttributeOffset) & kAttrDeleted, kAttrDeleted);
  EXPECT_EQ(fidonet::LoadLe32(jhr.data() + oldOffset + kTxtLenOffset), 0u);

  // The two notices, appended as #6 and #7.
  const Stored notices = NewMessages(before, after);
  ASSERT_EQ(notices.size(), 2u);
  const HeaderRecord& toCarl = notices.at(6).header;
  EXPECT_EQ(toCarl.First(kSubfieldOAddress), "2:240/1");
  EXPECT_EQ(toCarl.First(kSubfieldDAddress), "2:240/5.3");
  EXPECT_EQ(toCarl.First(kSubfieldReceiverName), "Carl");
  EXPECT_EQ(toCarl.First(kSubfieldSenderName), "ListGate");
  EXPECT_EQ(toCarl.First(kSubfieldSubject), "NetMail bounced by 2:240/1");
  EXPECT_EQ(toCarl.First(kSubfieldMsgId).substr(0, 8), "2:240/1 ");
  EXPECT_EQ(toCarl.fixed.msgIdCrc, JamCrc(toCarl.First(kSubfieldMsgId)));
  EXPECT_EQ(toCarl.fixed.attribute, kAttrLocal | kAttrTypeNet);
  // Direct, which the word has no place for, reaches the module as FLAGS DIR.
  EXPECT_NE(notices.at(6).text.find(
                "@INTL 2:999/4 2:240/5\r@FMPT 3\r@MSGID: 2:240/5.3 00000003\r@FLAGS DIR\rDest unlisted\r"),
            std::string::npos)
      << notices.at(6).text;
  EXPECT_EQ(notices.at(6).text.find('\x01'), std::string::npos);  // its kludges are subfields
  const HeaderRecord& toBert = notices.at(7).header;
  EXPECT_EQ(toBert.First(kSubfieldReceiverName), "Bert");
  EXPECT_EQ(toBert.First(kSubfieldDAddress), "2:240/9");
  EXPECT_NE(toBert.First(kSubfieldMsgId), toCarl.First(kSubfieldMsgId));
  // The index knows the receivers; the base header counts them all.
  const std::vector<std::uint8_t> jdx = ReadBytes(area.base() + ".jdx");
  ASSERT_EQ(jdx.size(), 7 * kIndexRecordSize);
  EXPECT_EQ(fidonet::LoadLe32(jdx.data() + 5 * kIndexRecordSize), JamCrc("carl"));
  EXPECT_EQ(fidonet::LoadLe32(jdx.data() + 6 * kIndexRecordSize), JamCrc("bert"));
  EXPECT_EQ(area.BaseHeader().activeMsgs, 7u);
}

// The module quotes the text it is handed: a JAM original must reach it as
// the same message stored as *.MSG would (the JAM one has Direct besides,
// which reaches the module as a FLAGS line).
TEST(JamScreenRunTest, ANoticeQuotesAJamOriginalAsItQuotesAMsgOne) {
  ScreenFixture msg;
  msg.PutOnePerOutcome();
  const auto msgBefore = msg.Messages();
  msg.Run(msg.RealConfig());
  std::map<std::string, std::string> msgTexts;  // receiver -> text without the notice's own kludge lines
  for (const auto& [name, bytes] : msg.Messages()) {
    if (msgBefore.count(name)) continue;
    const msgarea::StoredMessage notice = ParseBytes(bytes);
    std::string text = notice.text;
    while (!text.empty() && text[0] == '\x01') text.erase(0, text.find('\r') + 1);
    msgTexts[msgarea::HeaderString(notice.header, msgarea::kToOffset, msgarea::kToSize)] = text;
  }

  JamScreenFixture jam;
  jam.PutOnePerOutcome();
  const Stored before = jam.Messages();
  jam.Run(jam.RealConfig());
  std::map<std::string, std::string> jamTexts;
  for (const auto& [number, notice] : NewMessages(before, jam.Messages())) {
    jamTexts[std::string(notice.header.First(kSubfieldReceiverName))] = notice.text;
  }
  ASSERT_EQ(jamTexts.size(), 2u);
  const std::string msgid = "@MSGID: 2:240/5.3 00000003\r";
  std::string& carl = msgTexts["Carl"];
  ASSERT_NE(carl.find(msgid), std::string::npos);
  carl.insert(carl.find(msgid) + msgid.size(), "@FLAGS DIR\r");
  EXPECT_EQ(jamTexts, msgTexts);
}

// A stranger's From and Subject holding CR and SOH once gave our JAM notice
// ConfirmReq, a second MSGID and a receiver name with raw CR and SOH.
TEST(JamScreenRunTest, AStrangersFromAndSubjectNeverWriteOurControlLines) {
  JamScreenFixture area;
  NewMessage evil = JamNetmail("Evil\r\x01INTL 1:1/1 2:2/2", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Hi\r");
  for (Subfield& subfield : evil.header.subfields) {
    if (subfield.loId == kSubfieldSubject) subfield.data = "Hi\r\x01MSGID: 1:1/1 12345678\r\x01" "FLAGS CFM";
  }
  area.Put({evil});
  const Stored before = area.Messages();
  EXPECT_EQ(area.Run(area.RealConfig()).notices, 1);
  const Stored notices = NewMessages(before, area.Messages());
  ASSERT_EQ(notices.size(), 1u);
  const JamStored& notice = notices.begin()->second;
  EXPECT_EQ(notice.header.fixed.attribute, kAttrLocal | kAttrTypeNet);
  EXPECT_EQ(notice.header.First(kSubfieldReceiverName), "Evil@@INTL 1:1/1 2:2/2");
  EXPECT_EQ(notice.header.First(kSubfieldDAddress), "2:240/5");
  std::vector<std::uint16_t> ids;
  for (const Subfield& subfield : notice.header.subfields) ids.push_back(subfield.loId);
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{kSubfieldOAddress, kSubfieldDAddress, kSubfieldSenderName,
                                             kSubfieldReceiverName, kSubfieldSubject, kSubfieldMsgId}));
  EXPECT_EQ(notice.text.find('\x01'), std::string::npos);
  EXPECT_NE(notice.text.find("Subj: Hi@@MSGID: 1:1/1 12345678@@FLAGS CFM\r"), std::string::npos);
}

// An index record cross-linked to another message's header gave that
// message a second notice before the change was refused. It is found when
// the base is read, before any notice.
TEST(JamScreenRunTest, ACrossLinkedIndexRecordGivesNoSecondNotice) {
  JamScreenFixture area;
  const std::vector<std::uint32_t> numbers =
      area.Put({JamNetmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Bounce\r", 3),
                JamNetmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, kAttrLocal, "Listed\r", 4)});
  ASSERT_EQ(numbers.size(), 2u);
  // The second slot points at the first message's header.
  std::vector<std::uint8_t> jdx = ReadBytes(area.base() + ".jdx");
  std::copy_n(jdx.begin(), kIndexRecordSize, jdx.begin() + kIndexRecordSize);
  WriteBytes(area.base() + ".jdx", jdx);
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.notices, 1);
  EXPECT_EQ(summary.screened, 1);
  EXPECT_EQ(summary.damaged, 1);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_NE(area.Log().find(MessageName(numbers[1]) + ": its index record points at the header of message " +
                            std::to_string(numbers[0]) + " (a cross-linked index); left as it is"),
            std::string::npos)
      << area.Log();
  EXPECT_EQ(area.Run(area.RealConfig()).notices, 0);
}

TEST(JamScreenRunTest, KillDeletesTheMessageOnceItsNoticeIsStored) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig({"Kill"}));
  EXPECT_EQ(summary.deleted, 2);
  const Stored after = area.Messages();
  EXPECT_FALSE(after.count(2));
  EXPECT_FALSE(after.count(3));
  EXPECT_TRUE(after.count(6) && after.count(7));
  // Deleted as the format asks: the bit in the header, the index slot cleared.
  const std::vector<std::uint8_t> jdx = ReadBytes(area.base() + ".jdx");
  for (const std::uint32_t number : {2u, 3u}) {
    EXPECT_EQ(fidonet::LoadLe32(jdx.data() + (number - 1) * kIndexRecordSize), kNone) << number;
    EXPECT_EQ(fidonet::LoadLe32(jdx.data() + (number - 1) * kIndexRecordSize + 4), kNone) << number;
  }
  EXPECT_EQ(area.BaseHeader().activeMsgs, 5u);
}

// A module's notice that quotes a message full of control lines: they become
// the notice's header subfields, more than a JAM header holds. Such a notice
// failed every notice of its batch, and its journal copy could not be read
// back, run after run. Now it alone is refused, with the reason.
TEST(JamScreenRunTest, ANoticeWithMoreControlLinesThanAHeaderHoldsFailsAloneAndSaysWhy) {
  JamScreenFixture area;
  std::string lines;
  while (lines.size() <= kMaxSubfieldLen) lines += "\x01X-FILLER 0123456789abcdef0123456789abcdef\r";
  const std::vector<std::uint32_t> numbers =
      area.Put({JamNetmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, kAttrLocal, "Short\r", 2),
                JamNetmail("Carl", {2, 240, 5, 0}, "Dora", {2, 240, 9, 0}, kAttrLocal, lines + "Long\r", 3)});
  const Stored before = area.Messages();
  const modulehost::ScreenSummary summary = area.Run(area.Config({{"Fake", "Notice"}}), FakeModulePath());
  EXPECT_EQ(summary.notices, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_NE(area.Log().find("#" + std::to_string(numbers[1]) +
                            ": its notice could not be stored (its control lines would fill "),
            std::string::npos)
      << area.Log();
  const Stored after = area.Messages();
  EXPECT_EQ(after.at(numbers[1]), before.at(numbers[1]));
  EXPECT_EQ(NewMessages(before, after).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(area.base() + kJournalSuffix));
}

TEST(JamScreenRunTest, EachMessageIsScreenedOnceAcrossRuns) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  EXPECT_EQ(area.Run(area.RealConfig()).screened, 5);  // the notices written meanwhile are not screened
  const Stored afterFirst = area.Messages();
  modulehost::ScreenSummary second = area.Run(area.RealConfig());
  EXPECT_EQ(second.screened, 0);
  EXPECT_EQ(second.seenBefore, 7);  // five messages and two notices
  EXPECT_EQ(area.Messages(), afterFirst);

  {
    // A tosser's scan marks #1 and the notice #6 Sent and counts a read,
    // deletes #4 by its bit alone (the index still points at it), and a new
    // message arrives.
    std::unique_ptr<MessageBase> base;
    JamScreenFixture::Check(MessageBase::Open(area.base(), MessageBase::Access::kReadWrite, base));
    JamScreenFixture::Check(base->Lock());
    for (const std::uint32_t number : {1u, 6u}) {
      FixedHeader fixed = afterFirst.at(number).header.fixed;
      fixed.attribute |= kAttrSent;
      fixed.timesRead = 3;
      JamScreenFixture::Check(base->UpdateFixedHeader(number, fixed));
    }
    FixedHeader gone = afterFirst.at(4).header.fixed;
    gone.attribute |= kAttrDeleted;
    JamScreenFixture::Check(base->UpdateFixedHeader(4, gone));
    JamScreenFixture::Check(base->Sync());
  }
  area.Put({JamNetmail("Nina", {2, 240, 9, 0}, "Otto", {2, 240, 5, 0}, kAttrLocal, "New\r", 50)});
  second = area.Run(area.RealConfig());
  EXPECT_EQ(second.screened, 1);
  EXPECT_EQ(second.seenBefore, 6);
}

TEST(JamScreenRunTest, DryRunChangesNothingAndTellsWhatWouldHappen) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  area.Put({JamNetmail("Lea", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal | kAttrHold, "Held\r", 7)});
  const auto before = area.Files();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig(), RealModulePath(), true);
  EXPECT_EQ(area.Files(), before);  // not a byte of any file, no record, no journal
  EXPECT_EQ(summary.notices, 2);

  ExpectRows(summary.rows, {
      {"#1", "Anna 2:240/5", "listed", "Bert 2:240/9", "listed", "keep"},
      {"#2", "Carl 2:240/5.3", "listed", "Dora 2:999/4", "UNLISTED", "return notice; mark Sent+Orphan"},
      {"#3", "Emil 2:998/1", "UNLISTED", "Bert 2:240/9", "listed", "forward notice; mark Sent+Orphan"},
      {"#4", "Fred 2:998/1", "UNLISTED", "Gina 2:999/4", "UNLISTED", "keep (flagged)"},
      {"#5", "Hans 2:240/5", "listed", "Ida 2:250/3.9", "listed", "readdress to 2:250/3"},
      {"#6", "Lea 2:240/5", "-", "Dora 2:999/4", "-", "keep (held, not screened)"},
  });
  EXPECT_EQ(area.Run(area.RealConfig()).screened, 6);  // the dry run remembered nothing
}

// Smallest bases that show what the reader takes and what it leaves: a
// message deleted by its bit alone and one whose slot is cleared are no
// messages; a header grown by an update is read through the index; an empty
// text is a message; a header that cannot be read is logged and left alone.
TEST(JamScreenRunTest, WhatTheReaderSkipsAndWhatItLogs) {
  JamScreenFixture area;
  area.Put({JamNetmail("Anna", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Deleted by its bit\r", 1),
            JamNetmail("Anna", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Slot cleared\r", 2),
            JamNetmail("Anna", {2, 240, 5, 0}, "Ida", {2, 250, 3, 7}, kAttrLocal | kAttrCrash, "Grown\r", 3),
            JamNetmail("Emil", {2, 998, 1, 0}, "Bert", {2, 240, 9, 0}, kAttrLocal, "", 4),
            JamNetmail("Anna", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Bad signature\r", 5),
            JamNetmail("Anna", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Subfields too long\r", 6),
            JamNetmail("Anna", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, kAttrLocal, "Text outside\r", 7)});
  {
    std::unique_ptr<MessageBase> base;
    JamScreenFixture::Check(MessageBase::Open(area.base(), MessageBase::Access::kReadWrite, base));
    JamScreenFixture::Check(base->Lock());
    Message message;
    JamScreenFixture::Check(base->ReadMessage(1, message));
    message.header.fixed.attribute |= kAttrDeleted;
    JamScreenFixture::Check(base->UpdateFixedHeader(1, message.header.fixed));
    JamScreenFixture::Check(base->DeleteMessage(2));
    // Another tool readdressed #3 to the point's boss in a header of its own.
    JamScreenFixture::Check(base->ReadMessage(3, message));
    message.header.subfields[1].data = "2:250/3";
    message.header.subfields.push_back({kSubfieldFtsKludge, 0, "Via 2:240/1"});
    JamScreenFixture::Check(base->ReplaceHeader(3, message.header));
    JamScreenFixture::Check(base->Sync());
  }
  std::vector<std::uint8_t> jhr = ReadBytes(area.base() + ".jhr");
  const std::vector<std::uint8_t> jdx = ReadBytes(area.base() + ".jdx");
  const auto headerAt = [&jdx](std::uint32_t number) {
    return fidonet::LoadLe32(jdx.data() + (number - 1) * kIndexRecordSize + kHdrOffsetOffset);
  };
  jhr[headerAt(5)] = 'X';
  fidonet::StoreLe32(jhr.data() + headerAt(6) + kSubfieldLenOffset, 0x00FFFFFF);
  fidonet::StoreLe32(jhr.data() + headerAt(7) + kTxtOffsetOffset, 0x7FFFFFF0);
  WriteBytes(area.base() + ".jhr", jhr);
  const auto damaged = area.Files();

  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.screened, 2);  // #3 and #4
  EXPECT_EQ(summary.damaged, 3);
  EXPECT_EQ(summary.notices, 1);   // the forward notice for #4's empty text
  const std::string log = area.Log();
  EXPECT_NE(log.find(" LGAT #5: bad signature; left as it is\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" LGAT #6: SubfieldLen 16777215 is larger than 1048576; left as it is\n"), std::string::npos);
  EXPECT_NE(log.find(" LGAT #7: text outside .jdt (TxtOffset 2147483632, TxtLen 13, .jdt holds "), std::string::npos);
  for (const char* mark : {"#1", "#2"}) {
    EXPECT_EQ(log.find(std::string(" LGAT ") + mark + ":"), std::string::npos) << mark << " is no message";
  }
  // The damaged headers are as they were, byte for byte.
  const std::vector<std::uint8_t> jhrAfter = ReadBytes(area.base() + ".jhr");
  for (const std::uint32_t number : {5u, 6u, 7u}) {
    const std::size_t at = headerAt(number);
    EXPECT_TRUE(std::equal(jhrAfter.begin() + static_cast<std::ptrdiff_t>(at),
                           jhrAfter.begin() + static_cast<std::ptrdiff_t>(at + kFixedHeaderSize),
                           damaged.at("netmail.jhr").begin() + static_cast<std::ptrdiff_t>(at)))
        << number;
  }
}

// Fail each file operation of a run in turn, the base's and the journal's
// alike; a failing write writes nothing, or half of its bytes (a short
// write, as a disk that fills meanwhile). Every message is then either as it
// was or as a clean run leaves it; a deleted one has its notice; every new
// message is whole, and the base is structurally whole: nothing a failed
// write left half done stays for a tosser to append behind. A second, clean
// run then finishes the work: the base holds what a clean run leaves.
TEST(JamScreenRunTest, AFailingOperationNeverLeavesAPartialOrMissingMessage) {
  for (const bool kill : {false, true}) {
    const auto switches = kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{};
    const Reference reference = CleanRun(switches);
    for (const bool partly : {false, true}) {
      for (int failAt = 1;; ++failAt) {
        const std::string where = std::string(kill ? "Kill, " : "") + (partly ? "short write, " : "") +
                                  "fault at operation " + std::to_string(failAt);
        JamScreenFixture area;
        area.PutOnePerOutcome();
        const auto config = area.RealConfig(switches);
        FaultyFileSystem files(failAt);
        if (partly) files.WriteShort();
        area.Run(config, files, &files.JamOps());
        const Stored added = ExpectAsItWasOrDone(reference, area.Messages(), where);
        for (const auto& [number, notice] : added) {
          EXPECT_EQ(notice.header.First(kSubfieldMsgId).substr(0, 8), "2:240/1 ") << "#" << number << ", " << where;
        }
        ExpectWhole(area, false, where);
        area.Run(config);
        ExpectWhatACleanRunLeaves(area, reference, where);
        if (files.calls() < failAt) break;
      }
    }
  }
}

// Kill the run at each file operation in turn, the base's and the journal's
// alike (in a child process, which dies at that point, half of a write
// written). Every message is then as it was or as a clean run leaves it, a
// deleted one has its notice; and the next run finishes the work: the base
// then holds exactly what a clean run leaves, every notice once, none
// missing, ActiveMsgs right.
TEST(JamScreenRunTest, AKilledRunNeverLeavesAPartialOrMissingMessageNorASecondNotice) {
  for (const bool kill : {false, true}) {
    const auto switches = kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{};
    const Reference reference = CleanRun(switches);
    for (int dieAt = 1;; ++dieAt) {
      const std::string where = std::string(kill ? "Kill, " : "") + "killed at operation " + std::to_string(dieAt);
      JamScreenFixture area;
      area.PutOnePerOutcome();
      const auto config = area.RealConfig(switches);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        FaultyFileSystem files(dieAt);
        files.DieInsteadOfFailing();
        area.Run(config, files, &files.JamOps());
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      const bool finished = WEXITSTATUS(status) == 0;

      ExpectAsItWasOrDone(reference, area.Messages(), where);
      area.Run(config);
      ExpectWhatACleanRunLeaves(area, reference, where);
      for (const auto& item : std::filesystem::directory_iterator(area.dir().path())) {
        EXPECT_NE(item.path().extension(), ".tmp") << "left after the next run, " << where;
      }
      if (finished) break;
    }
  }
}

// Killed right after one of the first syncs of a run: an append had written
// and synced the notices' headers, and died before the index pointed at
// them; the next run stored the notices again, and the header file held each
// notice twice, the first copy live with no index record. The next run now
// retires (or cuts off) what no index record points at before it stores
// anything.
TEST(JamScreenRunTest, AKillAfterASyncLeavesNoHeaderThatNoIndexRecordPointsAt) {
  for (const bool kill : {false, true}) {
    const auto switches = kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{};
    const Reference reference = CleanRun(switches);
    for (int syncs = 1; syncs <= 8; ++syncs) {
      const std::string where = std::string(kill ? "Kill, " : "") + "killed after sync " + std::to_string(syncs);
      JamScreenFixture area;
      area.PutOnePerOutcome();
      const auto config = area.RealConfig(switches);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        FaultyFileSystem files;
        files.DieAfterSync(syncs);
        area.Run(config, files, &files.JamOps());
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      area.Run(config);
      ExpectWhatACleanRunLeaves(area, reference, where);
    }
  }
}

// A notice in the journal that could not be read was skipped, and the change
// carried out all the same: with Kill, the message deleted and no notice
// anywhere. As in a *.MSG area, the message is now left as it is.
TEST(JamScreenRunTest, AJournalNoticeThatCannotBeReadNeverLetsItsMessageBeDeleted) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  const Stored before = area.Messages();
  modulehost::ChangeIntent intent;
  intent.id = 1;
  intent.fingerprint = Fingerprint(before.at(3).header);
  intent.name = MessageName(3);
  intent.action = modulehost::Action::kDelete;
  intent.notices = {"no notice of ours"};
  files::PosixFileSystem files;
  files::IntentJournal journal(area.base() + kJournalSuffix, files);
  ASSERT_EQ(journal.Append({modulehost::EncodeIntent(intent)}, true), 0);
  area.Run(area.RealConfig({"Kill"}));
  ASSERT_TRUE(area.Messages().count(3));
  EXPECT_EQ(area.Messages().at(3), before.at(3));
  EXPECT_NE(area.Log().find("#3: a notice an earlier run began cannot be read from the journal"), std::string::npos)
      << area.Log();
}

// A module that writes a notice and keeps its message unmarked: only the
// record tells the next run what was screened, the notices of the killed run
// included. Those were handed to the module as new messages.
TEST(JamScreenRunTest, AKilledRunOfAModuleThatKeepsItsMessagesNeverCausesASecondNotice) {
  const std::vector<std::vector<std::string>> lines = {{"Fake", "Notice"}};
  Stored before, clean;
  {
    JamScreenFixture reference;
    reference.PutOnePerOutcome();
    before = reference.Messages();
    reference.Run(reference.Config(lines), FakeModulePath());
    clean = reference.Messages();
  }
  for (int dieAt = 1;; ++dieAt) {
    JamScreenFixture area;
    area.PutOnePerOutcome();
    const auto config = area.Config(lines);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultyFileSystem files(dieAt);
      files.DieInsteadOfFailing();
      area.Run(config, files, &files.JamOps(), FakeModulePath());
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    area.Run(config, FakeModulePath());
    EXPECT_EQ(NoticesSaying(before, area.Messages()), NoticesSaying(before, clean)) << "killed at operation " << dieAt;
    if (WEXITSTATUS(status) == 0) break;
  }
}

// A failing write between a notice and its message's mark leaves the change
// to the next run, which finishes it: the mark, and no second notice.
TEST(JamScreenRunTest, TheNextRunFinishesWhatAFailedWriteLeft) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  const Stored before = area.Messages();
  // The writes of a run: the notices' texts, headers and index records, the
  // base header; then the marks of #2 and #3, near each other and so in one
  // write, which fails.
  class FailFifthWrite final : public FileOps {
   public:
    int ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) override {
      return real_.ReadAt(fd, offset, into, got);
    }
    int Size(int fd, std::uint64_t& size) override { return real_.Size(fd, size); }
    int WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
      return ++writes_ == 5 ? ENOSPC : real_.WriteAt(fd, offset, bytes);
    }
    int Truncate(int fd, std::uint64_t size) override { return real_.Truncate(fd, size); }
    int Sync(int fd) override { return real_.Sync(fd); }

   private:
    PosixFileOps real_;
    int writes_ = 0;
  } ops;
  files::PosixFileSystem files;
  const modulehost::ScreenSummary first = area.Run(area.RealConfig(), files, &ops);
  EXPECT_EQ(first.failed, 2) << area.Log();
  EXPECT_EQ(first.notices, 2);
  for (const std::uint32_t number : {2u, 3u}) {
    EXPECT_EQ(area.Messages().at(number), before.at(number));  // its notice is out, its mark is not
    EXPECT_NE(area.Log().find("#" + std::to_string(number) + ": cannot rewrite it (cannot write " + area.base() +
                              ".jhr: No space left on device); the next run finishes it"),
              std::string::npos)
        << area.Log();
  }

  const modulehost::ScreenSummary second = area.Run(area.RealConfig());
  EXPECT_EQ(second.notices, 0);
  EXPECT_EQ(second.screened, 0);
  for (const std::uint32_t number : {2u, 3u}) {
    EXPECT_EQ(area.Messages().at(number).header.fixed.attribute,
              before.at(number).header.fixed.attribute | kAttrSent | kAttrOrphan);
    EXPECT_NE(area.Log().find("#" + std::to_string(number) + " rewritten, which an earlier run began"),
              std::string::npos);
  }
  EXPECT_EQ(area.Messages().size(), 7u);
}

// Losing the record costs a rescan, not a second round of notices.
TEST(JamScreenRunTest, LosingTheRecordDoesNotBounceThePastAgain) {
  for (const bool kill : {false, true}) {
    JamScreenFixture area;
    area.PutOnePerOutcome();
    const auto switches = kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{};
    area.Run(area.RealConfig(switches));
    const Stored screened = area.Messages();
    std::filesystem::remove(area.base() + kScreenedRecordSuffix);
    const modulehost::ScreenSummary second = area.Run(area.RealConfig(switches));
    EXPECT_EQ(second.notices, 0) << (kill ? "Kill" : "");
    EXPECT_EQ(area.Messages(), screened) << (kill ? "Kill" : "");
  }
}

TEST(JamScreenRunTest, ARewriteKeepsTheStoredTextNotTheModulesCopy) {
  JamScreenFixture area;
  area.PutOnePerOutcome();
  const Stored before = area.Messages();
  area.Run(area.Config({{"Fake", "Scribble"}, {"Fake", "MarkSent"}, {"Fake", "Answer", std::to_string(ACTION_REWRITE)}}),
           FakeModulePath());
  for (const auto& [number, message] : area.Messages()) {
    EXPECT_EQ(message.text, before.at(number).text) << number;
    EXPECT_EQ(message.header.fixed.attribute, before.at(number).header.fixed.attribute | kAttrSent | kAttrOrphan)
        << number;
  }
}

TEST(JamScreenRunTest, AMissingBaseStopsTheRunBeforeAnything) {
  JamScreenFixture area;
  modulehost::HostConfig config = area.RealConfig();
  config.netmail = area.path("nothing");
  try {
    area.Run(config);
    ADD_FAILURE() << "the run went on";
  } catch (const modulehost::RunError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open the JAM base " + area.path("nothing") + ": cannot open " +
                                             area.path("nothing") + ".jhr: No such file or directory");
  }
}

}  // namespace
}  // namespace listgate::testing
