// Screen runs in process: the actions on the module's answers, each message
// once across runs, the dry run, and whole-or-nothing changes under faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/area_structure.h"
#include "tests/support/faulty_file_system.h"
#include "fidonet/little_endian.h"
#include "modulehost/change_intent.h"
#include "msgarea/kludges.h"
#include "msgarea/msg_area.h"
#include "tests/support/screen_fixture.h"

namespace listgate::testing {
namespace {

std::string FakeModulePath() { return LISTGATE_FAKE_MODULE_PATH; }

using msgarea::kAttributeOffset;

std::uint16_t AttrOf(const std::vector<std::uint8_t>& bytes) { return fidonet::LoadLe16(bytes.data() + kAttributeOffset); }

// The notices of a run: the *.msg files that were not there before.
std::map<std::string, msgarea::StoredMessage> NewMessages(
    const std::map<std::string, std::vector<std::uint8_t>>& before,
    const std::map<std::string, std::vector<std::uint8_t>>& after) {
  std::map<std::string, msgarea::StoredMessage> added;
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) added[name] = ParseBytes(bytes);
  }
  return added;
}

// What the notices of a run say, without what differs from one run to the
// next (the MSGID serial, the date): one entry per notice, so that a missing
// notice and a second one both show.
std::multiset<std::string> NoticesSaying(const std::map<std::string, std::vector<std::uint8_t>>& before,
                                         const std::map<std::string, std::vector<std::uint8_t>>& after) {
  std::multiset<std::string> notices;
  for (const auto& [name, notice] : NewMessages(before, after)) {
    std::string text = notice.text;
    const std::size_t msgid = text.find("\x01MSGID:");
    if (msgid != std::string::npos) text.erase(msgid, text.find('\r', msgid) - msgid);
    notices.insert(msgarea::HeaderString(notice.header, msgarea::kToOffset, msgarea::kToSize) + "|" +
                   msgarea::HeaderString(notice.header, msgarea::kSubjectOffset, msgarea::kSubjectSize) + "|" + text);
  }
  return notices;
}

// Runs `config` over `area` in a child process that dies at the file
// system's operation `dieAt`, as a killed run would. Answers whether the run
// finished before it got there (or could not be watched: that fails the test
// and ends the caller's loop).
bool RunDyingAt(ScreenFixture& area, const modulehost::HostConfig& config, int dieAt,
                const std::string& modulePath = RealModulePath()) {
  const pid_t child = ::fork();
  if (child == 0) {
    FaultyFileSystem files(dieAt);
    files.DieInsteadOfFailing();
    area.Run(config, files, modulePath);
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << "the run that was to die at operation " << dieAt << " could not be watched";
    return true;
  }
  return WEXITSTATUS(status) == 0;
}

TEST(ScreenRunTest, EachOutcomeIsCarriedOut) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const auto before = area.Messages();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.screened, 5);
  EXPECT_EQ(summary.notices, 2);
  EXPECT_EQ(summary.rewritten, 3);
  EXPECT_EQ(summary.deleted, 0);
  EXPECT_EQ(summary.failed, 0);
  const auto after = area.Messages();

  // Both listed, and both unlisted: not a byte changed.
  EXPECT_EQ(after.at("2.msg"), before.at("2.msg"));
  EXPECT_EQ(after.at("5.msg"), before.at("5.msg"));
  // Notices sent: Sent and Orphan added, every other bit and the stored text
  // (its control lines with their SOH) kept.
  for (const char* name : {"3.msg", "4.msg"}) {
    EXPECT_EQ(AttrOf(after.at(name)), AttrOf(before.at(name)) | ATTR_SENT | ATTR_ORPHAN) << name;
    EXPECT_TRUE(std::equal(after.at(name).begin() + 190, after.at(name).end(), before.at(name).begin() + 190))
        << name;
  }
  // Crash mail to an unlisted point: to the boss, its TOPT line gone.
  const msgarea::StoredMessage readdressed = ParseBytes(after.at("6.msg"));
  EXPECT_EQ(readdressed.text, "\x01INTL 2:250/3 2:240/5\r\x01MSGID: 2:240/5 00000006\rCrash to a point\r");
  EXPECT_EQ(AttrOf(after.at("6.msg")), ATTR_LOCAL | ATTR_CRASH);
  EXPECT_EQ(fidonet::LoadLe16(after.at("6.msg").data() + msgarea::kDestPointOffset), 0);

  // The two notices, as new messages after the highest number.
  const auto notices = NewMessages(before, after);
  ASSERT_EQ(notices.size(), 2u);
  const msgarea::StoredMessage& toCarl = notices.at("7.msg");  // the return notice, to the sender's point
  const MessageHeader returned = msgarea::ModuleHeaderOf(toCarl, 2, 0);
  EXPECT_STREQ(returned.to, "Carl");
  EXPECT_EQ(fidonet::AddressText(returned.dest), "2:240/5.3");
  EXPECT_EQ(fidonet::AddressText(returned.orig), "2:240/1");
  EXPECT_EQ(returned.attr, ATTR_LOCAL);
  EXPECT_EQ(toCarl.text.rfind("\x01INTL 2:240/5 2:240/1\r\x01TOPT 3\r\x01MSGID: 2:240/1 ", 0), 0u);
  EXPECT_NE(toCarl.text.find("@MSGID: 2:240/5.3 00000003\rDest unlisted\r"), std::string::npos);
  const MessageHeader forwarded = msgarea::ModuleHeaderOf(notices.at("8.msg"), 2, 0);
  EXPECT_STREQ(forwarded.to, "Bert");
  EXPECT_EQ(fidonet::AddressText(forwarded.dest), "2:240/9");
  // MSGIDs differ.
  EXPECT_NE(msgarea::ReadKludges(toCarl.text).msgid, msgarea::ReadKludges(notices.at("8.msg").text).msgid);
}

// Found with crashmail: a notice to one of our own addresses, stored Local,
// was exported by the next scan to ourselves and imported again, so every
// such notice was there twice (KillSent did not help: crashmail imports it
// rather than sending it). A notice for us is stored as arrived mail: Sent,
// neither Local nor KillSent; a notice for another node keeps what the module
// gave it.
TEST(ScreenRunTest, ANoticeToOurOwnAddressIsStoredAsArrivedMailNotSentAgain) {
  ScreenFixture area;
  // The sysop writes to a node that left the nodelist; mail from an unlisted
  // node arrives for us; mail from an unlisted node for another node.
  area.Put("2.msg", Netmail("Sysop", {2, 240, 1, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "To a gone node\r", 2));
  area.Put("3.msg", Netmail("Emil", {2, 998, 1, 0}, "Sysop", {2, 240, 1, 0}, ATTR_SENT, "For us\r", 3));
  area.Put("4.msg", Netmail("Emil", {2, 998, 1, 0}, "Bert", {2, 240, 9, 0}, ATTR_LOCAL, "For Bert\r", 4));
  const auto before = area.Messages();
  EXPECT_EQ(area.Run(area.RealConfig({"KillSent"})).notices, 3);
  const auto notices = NewMessages(before, area.Messages());
  ASSERT_EQ(notices.size(), 3u);
  std::size_t toUs = 0;
  for (const auto& [name, notice] : notices) {
    const MessageHeader header = msgarea::ModuleHeaderOf(notice, 2, 0);
    if (fidonet::AddressText(header.dest) == "2:240/1") {
      ++toUs;  // the return notice to the sysop, the forward notice to us
      EXPECT_EQ(header.attr, ATTR_SENT) << name;
    } else {
      EXPECT_EQ(fidonet::AddressText(header.dest), "2:240/9") << name;
      EXPECT_EQ(header.attr, ATTR_LOCAL | ATTR_KILL_SENT) << name;
    }
  }
  EXPECT_EQ(toUs, 2u);
}

// The control lines of a text, each once per line that starts with SOH.
std::multiset<std::string> ControlLines(const std::string& text) {
  std::multiset<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\r', start), text.size());
    if (text[start] == '\x01') lines.insert(text.substr(start + 1, text.find(' ', start) - start - 1));
    start = end + 1;
  }
  return lines;
}

// A stranger's From and Subject holding CR and SOH once gave our notice a
// second INTL (routed where the stranger chose), a MSGID in our name and
// FLAGS CFM. The notice carries our control lines alone, and the names shown.
TEST(ScreenRunTest, AStrangersFromAndSubjectNeverWriteOurControlLines) {
  ScreenFixture area;
  RawMessage evil = Netmail("Evil\r\x01INTL 1:1/1 2:2/2", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Hi\r");
  evil.subject = "Hi\r\x01MSGID: 1:1/1 12345678\r\x01" "FLAGS CFM";
  area.Put("2.msg", evil);
  const auto before = area.Messages();
  EXPECT_EQ(area.Run(area.RealConfig()).notices, 1);
  const auto notices = NewMessages(before, area.Messages());
  ASSERT_EQ(notices.size(), 1u);
  const msgarea::StoredMessage& notice = notices.begin()->second;
  EXPECT_EQ(ControlLines(notice.text), (std::multiset<std::string>{"INTL", "MSGID:"})) << notice.text;
  EXPECT_EQ(notice.text.rfind("\x01INTL 2:240/5 2:240/1\r\x01MSGID: 2:240/1 ", 0), 0u);
  EXPECT_EQ(msgarea::HeaderString(notice.header, msgarea::kToOffset, msgarea::kToSize), "Evil@@INTL 1:1/1 2:2/2");
  EXPECT_NE(notice.text.find("From: Evil@@INTL 1:1/1 2:2/2 (2:240/5.0)\r"), std::string::npos);
  EXPECT_NE(notice.text.find("Subj: Hi@@MSGID: 1:1/1 12345678@@FLAGS CFM\r"), std::string::npos);
}

TEST(ScreenRunTest, KillDeletesTheMessageOnceItsNoticeIsStored) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig({"Kill"}));
  EXPECT_EQ(summary.deleted, 2);
  const auto after = area.Messages();
  EXPECT_FALSE(after.count("3.msg"));
  EXPECT_FALSE(after.count("4.msg"));
  EXPECT_TRUE(after.count("7.msg") && after.count("8.msg"));
}

TEST(ScreenRunTest, EachMessageIsScreenedOnceAcrossRuns) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  EXPECT_EQ(area.Run(area.RealConfig()).screened, 5);  // the notices written meanwhile are not screened

  const auto afterFirst = area.Messages();
  modulehost::ScreenSummary second = area.Run(area.RealConfig());
  EXPECT_EQ(second.screened, 0);
  EXPECT_EQ(second.seenBefore, 7);  // five messages and two notices
  EXPECT_EQ(area.Messages(), afterFirst);

  // A tosser's scan marks messages Sent and counts reads: still screened before.
  for (const char* name : {"2.msg", "7.msg"}) {
    auto bytes = afterFirst.at(name);
    fidonet::StoreLe16(bytes.data() + kAttributeOffset, static_cast<std::uint16_t>(AttrOf(bytes) | ATTR_SENT));
    fidonet::StoreLe16(bytes.data() + 164, 3);
    WriteBytes(area.message(name), bytes);
  }
  // 5.msg is gone, and a new message takes its number.
  std::filesystem::remove(area.message("5.msg"));
  area.Put("5.msg", Netmail("Nina", {2, 240, 9, 0}, "Otto", {2, 240, 5, 0}, ATTR_LOCAL, "New\r", 50));
  second = area.Run(area.RealConfig());
  EXPECT_EQ(second.screened, 1);
  EXPECT_EQ(second.seenBefore, 6);
}

TEST(ScreenRunTest, DryRunChangesNothingAndTellsWhatWouldHappen) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  area.Put("7.msg", Netmail("Lea", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL | ATTR_HOLD_FOR_PICKUP, "Held\r", 7));
  WriteBytes(area.message(".listgate-1-1.tmp"), {'x'});  // left by a killed run
  const auto before = DirectoryContents(area.netmail());
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig(), RealModulePath(), true);
  EXPECT_EQ(DirectoryContents(area.netmail()), before);  // not even the record of screened messages
  EXPECT_EQ(summary.notices, 2);

  ExpectRows(summary.rows, {
      {"2.msg", "Anna 2:240/5", "listed", "Bert 2:240/9", "listed", "keep"},
      {"3.msg", "Carl 2:240/5.3", "listed", "Dora 2:999/4", "UNLISTED", "return notice; mark Sent+Orphan"},
      {"4.msg", "Emil 2:998/1", "UNLISTED", "Bert 2:240/9", "listed", "forward notice; mark Sent+Orphan"},
      {"5.msg", "Fred 2:998/1", "UNLISTED", "Gina 2:999/4", "UNLISTED", "keep (flagged)"},
      {"6.msg", "Hans 2:240/5", "listed", "Ida 2:250/3.9", "listed", "readdress to 2:250/3"},
      {"7.msg", "Lea 2:240/5", "-", "Dora 2:999/4", "-", "keep (held, not screened)"},
  });
  // A real run afterwards screens everything: the dry run remembered nothing.
  EXPECT_EQ(area.Run(area.RealConfig()).screened, 6);
}

TEST(ScreenRunTest, QuietDryRunTakesTheVerdictsFromTheActionBits) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const modulehost::ScreenSummary quiet = area.Run(area.RealConfig({"Quiet"}), RealModulePath(), true);
  ASSERT_EQ(quiet.rows.size(), 5u);
  const char* verdicts[][2] = {
      {"listed", "listed"}, {"listed", "UNLISTED"}, {"UNLISTED", "listed"}, {"UNLISTED", "UNLISTED"},
      {"listed", "listed"}};
  for (std::size_t i = 0; i < quiet.rows.size(); ++i) {
    EXPECT_EQ(quiet.rows[i].origVerdict, verdicts[i][0]) << quiet.rows[i].message;
    EXPECT_EQ(quiet.rows[i].destVerdict, verdicts[i][1]) << quiet.rows[i].message;
  }
}

TEST(ScreenRunTest, DamagedFilesAreLoggedAndLeftAsTheyAre) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  WriteBytes(area.message("9.msg"), std::vector<std::uint8_t>(100, 'x'));
  std::filesystem::create_directory(area.message("10.msg"));
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.damaged, 2);
  EXPECT_EQ(summary.screened, 5);
  EXPECT_EQ(ReadBytes(area.message("9.msg")), std::vector<std::uint8_t>(100, 'x'));
  EXPECT_NE(area.Log().find("! "), std::string::npos);
  EXPECT_NE(area.Log().find(" LGAT 9.msg: shorter than a message header (100 bytes); left as it is\n"),
            std::string::npos);
  EXPECT_NE(area.Log().find(" LGAT 10.msg: not a regular file; left as it is\n"), std::string::npos);
  // Notices go above every number taken, the damaged ones included.
  EXPECT_TRUE(area.Messages().count("11.msg"));
}

// A named pipe called 3.msg blocked the run, and the dry run, for ever while
// it held the area's lock.
TEST(ScreenRunTest, AFifoInTheAreaNeverHangsTheRunNorTheDryRun) {
  ::alarm(120);  // a wait for ever ends the test instead
  for (const bool dryRun : {true, false}) {
    ScreenFixture area;
    area.Put("2.msg", Netmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, 0x0101, "Both listed\r", 2));
    ASSERT_EQ(::mkfifo(area.message("3.msg").c_str(), 0644), 0);
    const modulehost::ScreenSummary summary = area.Run(area.RealConfig(), RealModulePath(), dryRun);
    EXPECT_EQ(summary.screened, 1) << dryRun;
    EXPECT_EQ(summary.damaged, 1) << dryRun;
    EXPECT_NE(area.Log().find(" LGAT 3.msg: not a regular file; left as it is\n"), std::string::npos) << dryRun;
    EXPECT_EQ(std::filesystem::status(area.message("3.msg")).type(), std::filesystem::file_type::fifo) << dryRun;
  }
  ::alarm(0);
}

// husky's hpt stores the first netmail of an empty area as 1.msg, and the
// run skipped 1.msg as a high-water record: transit mail to an unlisted node
// went out unscreened.
TEST(ScreenRunTest, TransitMailStoredAs1MsgIsScreened) {
  ScreenFixture area;
  area.Put("1.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_PRIVATE | ATTR_IN_TRANSIT,
                            "Transit\r", 1));
  const auto before = area.Messages();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.screened, 1);
  EXPECT_EQ(summary.notices, 1);
  const auto after = area.Messages();
  EXPECT_EQ(AttrOf(after.at("1.msg")), AttrOf(before.at("1.msg")) | ATTR_SENT | ATTR_ORPHAN);
  EXPECT_EQ(NewMessages(before, after).count("2.msg"), 1u);  // never 1.msg, as ever
}

// A stray 4294967294.msg used up the numbers: every notice then failed with
// "No space left on device". Notices go into a gap, above the high-water
// mark, and the log says what is wrong.
TEST(ScreenRunTest, AStrayMessageAtTheTopNumberSendsNoticesIntoAGapAboveTheHighWaterMark) {
  for (const bool highWater : {false, true}) {
    ScreenFixture area;
    if (highWater) area.Put("1.msg", HighWaterRecord(10));
    area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
    area.Put("4294967294.msg", Netmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, ATTR_LOCAL, "Listed\r", 4));
    const auto before = area.Messages();
    const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
    EXPECT_EQ(summary.notices, 1) << highWater;
    EXPECT_EQ(summary.failed, 0) << highWater;
    const auto notices = NewMessages(before, area.Messages());
    EXPECT_EQ(notices.count(highWater ? "11.msg" : "2.msg"), 1u) << highWater;
    EXPECT_NE(area.Log().find(" LGAT no message number left above 4294967294.msg; new messages take free numbers "
                              "below it, above the high-water mark; renumber the area\n"),
              std::string::npos)
        << area.Log();
  }
}

// A netmail of `fileSize` bytes from 2:240/5 to the unlisted 2:999/4.
RawMessage BounceOfSize(std::size_t fileSize) {
  RawMessage raw = Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "", 3);
  raw.text.append(fileSize - raw.Bytes().size(), 'x');
  return raw;
}

// A message just under the size limit failed on every run with no reason:
// its notice, the message and an explanation, passed the limit the module's
// notices were kept to; or, a little smaller, was stored as a file larger
// than the area reads, damaged to every later run. Then, saying why, it still
// failed on every run for ever (exit 3 each time). Such a notice leaves the
// text out, as HeaderOnly does, and the log says why.
TEST(ScreenRunTest, AMessageTooLargeForItsNoticeSaysWhyAndNoFileIsLargerThanTheAreaReads) {
  struct Case {
    const char* name;
    std::string module;
    std::vector<std::vector<std::string>> lines;
    std::size_t fileSize;
    bool whole;  // the notice carries the text; else its control lines and the line that says it was left out
  };
  ScreenFixture paths;
  const Case cases[] = {
      {"the real module", RealModulePath(), {{"ListGate", "Nodelist", paths.path("NODEX.ndx")}},
       msgarea::kMaxMessageFileSize - 10, false},
      {"a module with a short notice", FakeModulePath(), {{"Fake", "Notice"}}, msgarea::kMaxMessageFileSize - 10,
       false},
      {"a notice that just fits", FakeModulePath(), {{"Fake", "Notice"}}, msgarea::kMaxMessageFileSize - 400, true},
  };
  for (const Case& c : cases) {
    ScreenFixture area;
    area.Put("3.msg", BounceOfSize(c.fileSize));
    auto config = area.Config(c.lines);
    if (c.module == RealModulePath()) config = area.RealConfig();
    const auto before = area.Messages();
    const modulehost::ScreenSummary summary = area.Run(config, c.module);
    EXPECT_EQ(summary.notices, 1) << c.name;
    EXPECT_EQ(summary.failed, 0) << c.name;
    const auto notices = NewMessages(before, area.Messages());
    ASSERT_EQ(notices.size(), 1u) << c.name;
    const std::string& text = notices.begin()->second.text;
    const std::string leftOut =
        "@INTL 2:999/4 2:240/5\r@MSGID: 2:240/5 00000003\r"
        "The text of this message was left out. | Der Text dieser Nachricht wurde weggelassen.\r";
    EXPECT_EQ(text.find(leftOut) != std::string::npos, !c.whole) << c.name;
    EXPECT_EQ(text.find(std::string(1000, 'x')) != std::string::npos, c.whole) << c.name;
    EXPECT_EQ(area.Log().find(" LGAT 3.msg: its notice leaves the text out, as HeaderOnly does (the notice would be "
                              "larger than " + std::to_string(msgarea::kMaxNoticeSize) + " bytes, the most the area "
                              "stores)\n") != std::string::npos,
              !c.whole)
        << c.name;
    for (const auto& [name, bytes] : area.Messages()) {
      EXPECT_LE(bytes.size(), msgarea::kMaxMessageFileSize) << c.name << ": " << name;
    }
    const modulehost::ScreenSummary next = area.Run(config, c.module);
    EXPECT_EQ(next.damaged, 0) << c.name;
    EXPECT_EQ(next.failed, 0) << c.name;
    EXPECT_EQ(next.screened, 0) << c.name;
  }
}

// A notice in the journal that could not be read was skipped, and its
// message deleted all the same: deleted without its notice.
TEST(ScreenRunTest, AJournalNoticeThatCannotBeReadNeverLetsItsMessageBeDeleted) {
  ScreenFixture area;
  const RawMessage message = Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3);
  area.Put("3.msg", message);
  modulehost::ChangeIntent intent;
  intent.id = 1;
  intent.fingerprint = msgarea::Fingerprint(ParseBytes(message.Bytes()));
  intent.name = "3.msg";
  intent.action = modulehost::Action::kDelete;
  intent.notices = {std::string(msgarea::kMaxMessageFileSize + 1, 'x')};  // as no notice of ours can be now
  files::PosixFileSystem files;
  files::IntentJournal journal(area.message(msgarea::kJournalName), files);
  ASSERT_EQ(journal.Append({modulehost::EncodeIntent(intent)}, true), 0);
  area.Run(area.RealConfig());
  EXPECT_TRUE(area.Messages().count("3.msg"));
  EXPECT_NE(area.Log().find("3.msg: a notice an earlier run began cannot be read from the journal"),
            std::string::npos);
}

struct FileOwner {
  uid_t owner;
  gid_t group;
  unsigned mode;
  bool operator==(const FileOwner&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const FileOwner& file) {
    return out << file.owner << ":" << file.group << " " << std::oct << file.mode << std::dec;
  }
};

FileOwner OwnerOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return FileOwner{status.st_uid, status.st_gid, static_cast<unsigned>(status.st_mode & 07777)};
}

// Run from cron with umask 077, a rewritten message became mode 0600 and a
// notice 0600: the tosser's group could no longer read them.
TEST(ScreenRunTest, ARewriteKeepsItsModeAndANoticeFollowsTheFolderWhateverTheUmask) {
  ScreenFixture area;
  area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
  ASSERT_EQ(::chmod(area.message("3.msg").c_str(), 0664), 0);
  ASSERT_EQ(::chmod(area.netmail().c_str(), 0775), 0);
  const mode_t umask = ::umask(077);
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  ::umask(umask);
  ASSERT_EQ(summary.rewritten, 1);
  EXPECT_EQ(OwnerOf(area.message("3.msg")).mode, 0664u);
  EXPECT_EQ(OwnerOf(area.message("4.msg")).mode, 0664u);  // owner rw, the group's rw, others' r: as the folder
}

// Run as root over an area owned by the tosser's user, a rewritten message
// became root's, and so did the notices.
TEST(ScreenRunTest, RunAsRootRewrittenMessagesKeepTheirOwnerAndNoticesTakeTheFolders) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  ScreenFixture area;
  area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
  ASSERT_EQ(::chown(area.message("3.msg").c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(area.message("3.msg").c_str(), 0600), 0);
  ASSERT_EQ(::chown(area.netmail().c_str(), 12345, 34567), 0);
  ASSERT_EQ(::chmod(area.netmail().c_str(), 0750), 0);
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  ASSERT_EQ(summary.rewritten, 1);
  ASSERT_EQ(summary.notices, 1);
  EXPECT_EQ(OwnerOf(area.message("3.msg")), (FileOwner{12345, 23456, 0600}));
  EXPECT_EQ(OwnerOf(area.message("4.msg")), (FileOwner{12345, 34567, 0640}));
}

// Fail each file operation of a run in turn; a failing write writes nothing,
// or half of its bytes (a short write, as a disk that fills meanwhile). Every
// message is then either as it was or exactly as a clean run leaves it; a
// deleted one has its notice; every new message is whole. A second, clean
// run then finishes the work, and leaves the journal gone and the record
// whole.
TEST(ScreenRunTest, AFailingOperationNeverLeavesAPartialOrMissingMessage) {
  for (const bool kill : {false, true}) {
    std::map<std::string, std::vector<std::uint8_t>> before, clean;
    {
      ScreenFixture reference;
      reference.PutOnePerOutcome();
      before = reference.Messages();
      reference.Run(reference.RealConfig(kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{}));
      clean = reference.Messages();
    }
    for (const bool partly : {false, true}) {
      for (int failAt = 1;; ++failAt) {
        const std::string where = std::string(kill ? "Kill, " : "") + (partly ? "short write, " : "") + "fault " +
                                  std::to_string(failAt);
        ScreenFixture area;
        area.PutOnePerOutcome();
        const auto config = area.RealConfig(kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{});
        FaultyFileSystem files(failAt);
        if (partly) files.WriteShort();
        area.Run(config, files);
        const auto after = area.Messages();
        for (const auto& [name, bytes] : before) {
          const bool untouched = after.count(name) && after.at(name) == bytes;
          const bool done = clean.count(name) ? after.count(name) && after.at(name) == clean.at(name)
                                              : !after.count(name);
          EXPECT_TRUE(untouched || done) << name << ", " << where;
        }
        const auto added = NewMessages(before, after);
        for (const auto& [name, notice] : added) {
          EXPECT_EQ(area.Messages().at(name).back(), 0) << name << ", " << where;
          EXPECT_FALSE(msgarea::ReadKludges(notice.text).msgid.empty()) << name << ", " << where;
          EXPECT_NE(notice.text.find("\r"), std::string::npos) << name << ", " << where;
        }
        if (kill) {
          for (const char* name : {"3.msg", "4.msg"}) {
            if (!after.count(name)) {
              EXPECT_FALSE(added.empty()) << name << " deleted without a notice, " << where;
            }
          }
        }
        // A second run without faults finishes the work: every message in its
        // final state, every notice there once.
        area.Run(config);
        const auto final = area.Messages();
        for (const auto& [name, bytes] : before) {
          EXPECT_EQ(final.count(name), clean.count(name)) << name << ", " << where;
          if (clean.count(name) && final.count(name)) {
            EXPECT_EQ(final.at(name), clean.at(name)) << name << ", " << where;
          }
        }
        EXPECT_EQ(NoticesSaying(before, final), NoticesSaying(before, clean)) << where;
        EXPECT_FALSE(std::filesystem::exists(area.message(msgarea::kJournalName))) << where;
        EXPECT_EQ(Lines(LogFaults(area.message(msgarea::kScreenedRecordName))), "") << where;
        if (files.calls() < failAt) break;
      }
    }
  }
}

// Kill the run at each file operation in turn (in a child process, which dies
// at that point, half a file written if it was writing one). Every message is
// then as it was or as a clean run leaves it, a deleted one has its notice,
// nothing partial carries a message's name; and the next run finishes the
// work: the area then holds exactly what a clean run leaves, every notice
// once, none missing.
TEST(ScreenRunTest, AKilledRunNeverLeavesAPartialOrMissingMessageNorASecondNotice) {
  for (const bool kill : {false, true}) {
    const std::vector<std::string> switches = kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{};
    std::map<std::string, std::vector<std::uint8_t>> before, clean;
    {
      ScreenFixture reference;
      reference.PutOnePerOutcome();
      before = reference.Messages();
      reference.Run(reference.RealConfig(switches));
      clean = reference.Messages();
    }
    for (int dieAt = 1;; ++dieAt) {
      ScreenFixture area;
      area.PutOnePerOutcome();
      const auto config = area.RealConfig(switches);
      const bool finished = RunDyingAt(area, config, dieAt);

      const auto after = area.Messages();
      for (const auto& [name, bytes] : before) {
        const bool untouched = after.count(name) && after.at(name) == bytes;
        const bool done =
            clean.count(name) ? after.count(name) && after.at(name) == clean.at(name) : !after.count(name);
        EXPECT_TRUE(untouched || done) << name << ", killed at operation " << dieAt;
      }
      const auto added = NewMessages(before, after);
      for (const auto& [name, notice] : added) {
        EXPECT_EQ(after.at(name).back(), 0) << name << ", killed at operation " << dieAt;
        EXPECT_NE(notice.text.find("\x01MSGID: 2:240/1 "), std::string::npos) << name;
      }
      for (const char* name : {"3.msg", "4.msg"}) {
        if (!after.count(name)) {
          EXPECT_FALSE(added.empty()) << name << " deleted without a notice, killed at " << dieAt;
        }
      }
      area.Run(config);
      const auto final = area.Messages();
      for (const auto& [name, bytes] : before) {
        EXPECT_EQ(final.count(name), clean.count(name)) << name << ", killed at operation " << dieAt;
        if (clean.count(name) && final.count(name)) {
          EXPECT_EQ(final.at(name), clean.at(name)) << name << ", killed at operation " << dieAt;
        }
      }
      EXPECT_EQ(NoticesSaying(before, final), NoticesSaying(before, clean)) << "killed at operation " << dieAt;
      for (const auto& item : std::filesystem::directory_iterator(area.netmail())) {
        EXPECT_NE(item.path().extension(), ".tmp") << "left after the next run, killed at " << dieAt;
        EXPECT_NE(item.path().filename(), msgarea::kJournalName) << "left after the next run, killed at " << dieAt;
      }
      EXPECT_EQ(Lines(LogFaults(area.message(msgarea::kScreenedRecordName))), "") << "killed at " << dieAt;
      if (finished) break;
    }
  }
}

// A batch of many long notices goes to the journal in several appends, with
// one sync after the last: a run killed in any of them, or right after the
// sync, leaves every message with exactly one notice once the next run is done.
TEST(ScreenRunTest, AJournalWrittenInPiecesLosesNoIntentAndRepeatsNone) {
  constexpr int kMessages = 48;  // each notice quotes 8 KiB: more than one piece of the journal
  std::string lines;
  for (int line = 0; line < 110; ++line) lines += std::string(72, 'a' + static_cast<char>(line % 26)) + "\r";
  const auto put = [&lines](ScreenFixture& area) {
    for (int i = 0; i < kMessages; ++i) {
      const std::string name = std::to_string(i + 2) + ".msg";
      area.Put(name, Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL | ATTR_PRIVATE,
                             "Message " + name + "\r" + lines, static_cast<std::uint32_t>(i + 2)));
    }
  };
  std::map<std::string, std::vector<std::uint8_t>> before, clean;
  {
    ScreenFixture reference;
    put(reference);
    before = reference.Messages();
    reference.Run(reference.RealConfig());
    clean = reference.Messages();
  }
  ASSERT_EQ(NoticesSaying(before, clean).size(), static_cast<std::size_t>(kMessages));
  {
    ScreenFixture traced;
    put(traced);
    FaultyFileSystem files;
    files.Trace();
    traced.Run(traced.RealConfig(), files);
    const std::string append = "append " + traced.message(msgarea::kJournalName);
    // The journal in pieces, among the first operations, as the loop below means.
    ASSERT_GE(files.trace().size(), 6u);
    ASSERT_GE(std::count(files.trace().begin(), files.trace().begin() + 6, append), 2);
  }
  // The first operations of the run: the record's serial, the journal's
  // appends, its sync, its folder's.
  for (int dieAt = 1; dieAt <= 6; ++dieAt) {
    ScreenFixture area;
    put(area);
    const auto config = area.RealConfig();
    EXPECT_FALSE(RunDyingAt(area, config, dieAt)) << "the run outlived operation " << dieAt;
    area.Run(config);
    const auto final = area.Messages();
    EXPECT_EQ(NoticesSaying(before, final), NoticesSaying(before, clean)) << "killed at operation " << dieAt;
    for (const auto& [name, bytes] : clean) {
      if (before.count(name)) {
        EXPECT_EQ(final.at(name), bytes) << name << ", killed at operation " << dieAt;
      }
    }
  }
}

// A module that writes a notice and keeps its message unmarked: only the
// record tells the next run that the message was screened. A run killed
// after it noted its changes done in the journal, before the record held
// them, left the message to be screened again: a second notice.
TEST(ScreenRunTest, AKilledRunOfAModuleThatKeepsItsMessagesNeverCausesASecondNotice) {
  std::map<std::string, std::vector<std::uint8_t>> before, clean;
  const auto lines = std::vector<std::vector<std::string>>{{"Fake", "Notice"}};
  {
    ScreenFixture reference;
    reference.PutOnePerOutcome();
    before = reference.Messages();
    reference.Run(reference.Config(lines), FakeModulePath());
    clean = reference.Messages();
  }
  for (int dieAt = 1;; ++dieAt) {
    ScreenFixture area;
    area.PutOnePerOutcome();
    const auto config = area.Config(lines);
    const bool finished = RunDyingAt(area, config, dieAt, FakeModulePath());
    area.Run(config, FakeModulePath());
    EXPECT_EQ(NoticesSaying(before, area.Messages()), NoticesSaying(before, clean)) << "killed at operation " << dieAt;
    if (finished) break;
  }
}

// Renumbering the area (a tool packing it, 3.msg becoming 30.msg) does not
// make its messages new: each is known by its fingerprint.
TEST(ScreenRunTest, ARenumberedAreaIsNotScreenedAgain) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  area.Run(area.RealConfig());
  const auto screened = area.Messages();
  for (const auto& [name, bytes] : screened) {
    std::filesystem::rename(area.message(name), area.message(std::to_string(msgarea::MessageNumberOf(name) * 10) + ".msg"));
  }
  const modulehost::ScreenSummary second = area.Run(area.RealConfig());
  EXPECT_EQ(second.screened, 0);
  EXPECT_EQ(second.notices, 0);
  EXPECT_EQ(area.Messages().size(), screened.size());
}

// Losing the record costs a rescan, not a second round of notices: what
// screening marked (Sent and Orphan) is never handed over again, and what is
// handed over again leads to no notice.
TEST(ScreenRunTest, LosingTheRecordDoesNotBounceThePastAgain) {
  for (const bool kill : {false, true}) {
    ScreenFixture area;
    area.PutOnePerOutcome();
    const auto switches = kill ? std::vector<std::string>{"Kill"} : std::vector<std::string>{};
    area.Run(area.RealConfig(switches));
    const auto screened = area.Messages();
    std::filesystem::remove(area.message(msgarea::kScreenedRecordName));
    const modulehost::ScreenSummary second = area.Run(area.RealConfig(switches));
    EXPECT_EQ(second.notices, 0) << (kill ? "Kill" : "");
    EXPECT_EQ(area.Messages(), screened) << (kill ? "Kill" : "");
  }
}

// Sent mail that is not ours has gone out already: a return notice for it
// would be false. Mail for us stays screened though stored as Sent, as a
// tosser stores every netmail it imports for us.
TEST(ScreenRunTest, SentMailIsScreenedOnlyWhenItIsAddressedToUs) {
  ScreenFixture area;
  area.Put("2.msg", Netmail("Anna", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_SENT | ATTR_LOCAL, "Gone\r", 2));
  area.Put("3.msg", Netmail("Emil", {2, 998, 1, 0}, "Sysop", {2, 240, 1, 0}, ATTR_SENT, "For us\r", 3));
  const auto before = area.Messages();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.passedAlready, 1);
  EXPECT_EQ(summary.screened, 1);
  EXPECT_EQ(summary.notices, 1);
  const auto after = area.Messages();
  EXPECT_EQ(after.at("2.msg"), before.at("2.msg"));
  const auto notices = NewMessages(before, after);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(msgarea::HeaderString(notices.begin()->second.header, msgarea::kToOffset, msgarea::kToSize), "Sysop");
}

// A failing write between a notice and its message's mark leaves the change
// to the next run, which finishes it: the mark, and no second notice.
TEST(ScreenRunTest, TheNextRunFinishesWhatAFailedWriteLeft) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const auto before = area.Messages();
  // The first write in place is the first mark, 3.msg's (a message marked
  // Sent and Orphan keeps its file; only its attribute word changes).
  class FailFirstMark final : public files::FileSystem {
   public:
    int CreateNew(const std::string& path, unsigned mode, std::unique_ptr<files::NewFile>& file) override {
      return real_.CreateNew(path, mode, file);
    }
    int Append(const std::string& path, std::span<const std::uint8_t> bytes) override {
      return real_.Append(path, bytes);
    }
    int Link(const std::string& from, const std::string& to) override { return real_.Link(from, to); }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
      return real_.RenameNoReplace(from, to);
    }
    int WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
      return ++marks_ == 1 ? ENOSPC : real_.WriteAt(path, offset, bytes);
    }
    int Truncate(const std::string& path, std::uint64_t size) override { return real_.Truncate(path, size); }
    int Rename(const std::string& from, const std::string& to) override { return real_.Rename(from, to); }
    int Unlink(const std::string& path) override { return real_.Unlink(path); }
    int SyncDirectory(const std::string& path) override { return real_.SyncDirectory(path); }
    int SyncFile(const std::string& path) override { return real_.SyncFile(path); }
    int SyncFileSystem(const std::string& path) override { return real_.SyncFileSystem(path); }

   private:
    int marks_ = 0;
    files::PosixFileSystem real_;
  } files;
  const modulehost::ScreenSummary first = area.Run(area.RealConfig(), files);
  EXPECT_EQ(first.failed, 1);
  EXPECT_EQ(first.notices, 2);
  EXPECT_EQ(area.Messages().at("3.msg"), before.at("3.msg"));  // its notice is out, its mark is not
  EXPECT_NE(area.Log().find("3.msg: cannot rewrite it (No space left on device); the next run finishes it"),
            std::string::npos);

  const modulehost::ScreenSummary second = area.Run(area.RealConfig());
  EXPECT_EQ(second.notices, 0);
  EXPECT_EQ(second.screened, 0);
  EXPECT_EQ(AttrOf(area.Messages().at("3.msg")), AttrOf(before.at("3.msg")) | ATTR_SENT | ATTR_ORPHAN);
  EXPECT_NE(area.Log().find("3.msg rewritten, which an earlier run began"), std::string::npos);
}

// The system's file system, but for the operations `fails` answers an error
// for (0: carried out): which operation, and on what path.
class FailingWhere final : public files::FileSystem {
 public:
  using Rule = std::function<int(const std::string& operation, const std::string& path)>;
  explicit FailingWhere(Rule fails) : fails_(std::move(fails)) {}
  int CreateNew(const std::string& path, unsigned mode, std::unique_ptr<files::NewFile>& file) override {
    if (const int error = fails_("CreateNew", path)) return error;
    return real_.CreateNew(path, mode, file);
  }
  int Append(const std::string& path, std::span<const std::uint8_t> bytes) override {
    if (const int error = fails_("Append", path)) return error;
    return real_.Append(path, bytes);
  }
  int Link(const std::string& from, const std::string& to) override {
    if (const int error = fails_("Link", to)) return error;
    return real_.Link(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (const int error = fails_("RenameNoReplace", to)) return error;
    return real_.RenameNoReplace(from, to);
  }
  int WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (const int error = fails_("WriteAt", path)) return error;
    return real_.WriteAt(path, offset, bytes);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (const int error = fails_("Rename", to)) return error;
    return real_.Rename(from, to);
  }
  int Unlink(const std::string& path) override {
    if (const int error = fails_("Unlink", path)) return error;
    return real_.Unlink(path);
  }
  int SyncDirectory(const std::string& path) override {
    if (const int error = fails_("SyncDirectory", path)) return error;
    return real_.SyncDirectory(path);
  }
  int SyncFile(const std::string& path) override {
    if (const int error = fails_("SyncFile", path)) return error;
    return real_.SyncFile(path);
  }
  int SyncFileSystem(const std::string& path) override {
    if (const int error = fails_("SyncFileSystem", path)) return error;
    return real_.SyncFileSystem(path);
  }
  int CheckWritableFolder(const std::string& path) override {
    if (const int error = fails_("CheckWritableFolder", path)) return error;
    return real_.CheckWritableFolder(path);
  }
  int Truncate(const std::string& path, std::uint64_t size) override {
    if (const int error = fails_("Truncate", path)) return error;
    return real_.Truncate(path, size);
  }

 private:
  Rule fails_;
  files::PosixFileSystem real_;
};

// A change left unfinished (here: a message whose mark cannot be written)
// failed the run that met it, and every later run then said "0 failed" and
// exited 0 while the log said the change was still unfinished: its notice
// had gone, its message stayed unmarked, and a scan exported it. Every run
// counts it as failed until one finishes it.
TEST(ScreenRunTest, AnUnfinishedChangeFailsEveryRunUntilOneFinishesIt) {
  ScreenFixture area;
  area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
  // 3.msg refuses every change, as an immutable file does: its mark written
  // in place, and its replacement renamed over it.
  FailingWhere noMarks([](const std::string& operation, const std::string& path) {
    return (operation == "WriteAt" || operation == "Rename") && path.ends_with("/3.msg") ? EPERM : 0;
  });
  const modulehost::ScreenSummary first = area.Run(area.RealConfig(), noMarks);
  EXPECT_EQ(first.notices, 1);
  EXPECT_EQ(first.failed, 1);
  for (int run = 2; run <= 3; ++run) {
    const modulehost::ScreenSummary later = area.Run(area.RealConfig(), noMarks);
    EXPECT_EQ(later.notices, 0) << run;
    EXPECT_EQ(later.failed, 1) << run;
    EXPECT_NE(area.Log().find("1 changes an earlier run began are still unfinished"), std::string::npos);
    EXPECT_EQ(area.Log().find(" 0 failed"), std::string::npos) << run;
  }
  const modulehost::ScreenSummary finished = area.Run(area.RealConfig());
  EXPECT_EQ(finished.failed, 0);
  EXPECT_EQ(finished.notices, 0);
  EXPECT_EQ(AttrOf(area.Messages().at("3.msg")), ATTR_LOCAL | ATTR_SENT | ATTR_ORPHAN);
  EXPECT_EQ(area.Run(area.RealConfig()).failed, 0);
}

// The record of screened messages rewritten at the end of a run could fail
// (a full disk) and the run still reported success.
TEST(ScreenRunTest, AFailedRewriteOfTheRecordFailsTheRun) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  FailingWhere noRecord([](const std::string& operation, const std::string& path) {
    return operation == "Rename" && path.ends_with(msgarea::kScreenedRecordName) ? ENOSPC : 0;
  });
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig(), noRecord);
  EXPECT_EQ(summary.notices, 2);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_NE(area.Log().find("cannot rewrite the record of screened messages: No space left on device"),
            std::string::npos);
  EXPECT_EQ(area.Run(area.RealConfig()).failed, 0);
}

// A read-only *.MSG area ran through, failed every notice and exited 3,
// where a JAM base the run cannot write stops it before anything (exit 1).
// One answer: the run stops before anything, saying why; a dry run, which
// changes nothing, still goes through.
TEST(ScreenRunTest, AnAreaTheRunCannotChangeStopsItBeforeAnything) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const auto before = area.Messages();
  FailingWhere readOnly([](const std::string& operation, const std::string&) {
    return operation == "CheckWritableFolder" ? EROFS : 0;  // as a file system mounted read-only answers
  });
  try {
    area.Run(area.RealConfig(), readOnly);
    ADD_FAILURE() << "the run went on";
  } catch (const modulehost::RunError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot change the netmail directory " + area.netmail() +
                                             ": Read-only file system");
  }
  EXPECT_EQ(area.Messages(), before);
  EXPECT_EQ(area.Run(area.RealConfig(), readOnly, RealModulePath(), true).screened, 5);
  if (::geteuid() != 0) {  // root may write whatever the mode says
    ASSERT_EQ(::chmod(area.netmail().c_str(), 0555), 0);
    EXPECT_THROW(area.Run(area.RealConfig()), modulehost::RunError);
    ASSERT_EQ(::chmod(area.netmail().c_str(), 0755), 0);
  }
  EXPECT_EQ(area.Messages(), before);
}

// Two names hard-linked to one file gave two notices for one message before
// its change was refused. The second name is found before any notice.
TEST(ScreenRunTest, TwoNamesOfOneFileGiveOneNotice) {
  ScreenFixture area;
  area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
  ASSERT_EQ(::link(area.message("3.msg").c_str(), area.message("5.msg").c_str()), 0);
  const auto before = area.Messages();
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.notices, 1);
  EXPECT_EQ(summary.screened, 1);
  EXPECT_EQ(summary.failed, 0);
  EXPECT_EQ(NewMessages(before, area.Messages()).size(), 1u);
  EXPECT_NE(area.Log().find("5.msg: another name of 3.msg (a hard link to the same file), screened under that name"),
            std::string::npos)
      << area.Log();
  EXPECT_EQ(AttrOf(area.Messages().at("5.msg")), ATTR_LOCAL | ATTR_SENT | ATTR_ORPHAN);
  EXPECT_EQ(area.Run(area.RealConfig()).notices, 0);
}

// A tool that renumbers the area between the run's reading of a message and
// its change had the change made to whatever now bore the name. The change
// checks it is the same file, and the next run finds the message where it is.
TEST(ScreenRunTest, AChangeActsOnTheFileItReadNotOnANameRenumberedMeanwhile) {
  ScreenFixture area;
  area.Put("3.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
  const RawMessage other = Netmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, ATTR_LOCAL, "Listed\r", 4);
  bool renumbered = false;
  // Once the run notes its changes in the journal, a tool renumbers: 3.msg
  // becomes 9.msg, and another message takes the number 3.
  FailingWhere renumbering([&](const std::string& operation, const std::string& path) {
    if (!renumbered && operation == "Append" && path.ends_with(msgarea::kJournalName)) {
      renumbered = true;
      std::filesystem::rename(area.message("3.msg"), area.message("9.msg"));
      WriteBytes(area.message("3.msg"), other.Bytes());
    }
    return 0;
  });
  const modulehost::ScreenSummary first = area.Run(area.RealConfig(), renumbering);
  ASSERT_TRUE(renumbered);
  EXPECT_EQ(first.notices, 1);
  EXPECT_EQ(first.failed, 1);
  EXPECT_EQ(area.Messages().at("3.msg"), other.Bytes());
  EXPECT_NE(area.Log().find("3.msg: cannot rewrite it (its name names another file now: renumbered or replaced by "
                            "another tool); the next run finishes it"),
            std::string::npos)
      << area.Log();
  const auto before = area.Messages();
  const modulehost::ScreenSummary second = area.Run(area.RealConfig());
  EXPECT_EQ(second.notices, 0);
  EXPECT_EQ(second.failed, 0);
  EXPECT_EQ(AttrOf(area.Messages().at("9.msg")), ATTR_LOCAL | ATTR_SENT | ATTR_ORPHAN);
  EXPECT_EQ(AttrOf(area.Messages().at("3.msg")), ATTR_LOCAL);
}

// A new message without a MSGID, alike in names, subject and date to one
// screened before (kept, marked), was taken for it and never screened.
TEST(ScreenRunTest, ANewMessageAlikeInItsHeaderToOneScreenedBeforeIsScreened) {
  ScreenFixture area;
  RawMessage first = Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "", 3);
  first.text = "\x01INTL 2:999/4 2:240/5\rFirst question\r";  // no MSGID
  area.Put("3.msg", first);
  EXPECT_EQ(area.Run(area.RealConfig()).notices, 1);
  RawMessage second = first;
  second.text = "\x01INTL 2:999/4 2:240/5\rSecond question\r";
  area.Put("5.msg", second);
  const modulehost::ScreenSummary run = area.Run(area.RealConfig());
  EXPECT_EQ(run.screened, 1);
  EXPECT_EQ(run.notices, 1);
  EXPECT_EQ(AttrOf(area.Messages().at("5.msg")), ATTR_LOCAL | ATTR_SENT | ATTR_ORPHAN);
}

// The fingerprint of a message without a MSGID took its body; records of
// earlier versions hold it without. A message on such a record is not
// screened again (no second notice from a module that keeps its messages as
// they are), and the record then knows it by its new fingerprint. The
// earlier entry vouches for one message: one alike in its header is new.
TEST(ScreenRunTest, ARecordOfAnEarlierVersionSendsNoSecondNotice) {
  ScreenFixture area;
  RawMessage old = Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "", 3);
  old.text = "\x01INTL 2:999/4 2:240/5\rScreened long ago\r";  // no MSGID
  area.Put("3.msg", old);
  RawMessage alike = old;
  alike.text = "\x01INTL 2:999/4 2:240/5\rNew\r";
  area.Put("5.msg", alike);
  const std::uint64_t earlier = msgarea::EarlierFingerprint(ParseBytes(old.Bytes()));
  ASSERT_EQ(earlier, msgarea::EarlierFingerprint(ParseBytes(alike.Bytes())));
  ASSERT_NE(earlier, msgarea::Fingerprint(ParseBytes(old.Bytes())));
  char line[64];
  std::snprintf(line, sizeof line, "3.msg %016llx\n", static_cast<unsigned long long>(earlier));
  const std::string record = std::string("ListGate screened 1\nserial 00000010\n") + line;
  WriteBytes(area.message(msgarea::kScreenedRecordName), std::vector<std::uint8_t>(record.begin(), record.end()));

  const auto config = area.Config({{"Fake", "Notice"}});  // keeps its messages as they are
  const modulehost::ScreenSummary first = area.Run(config, FakeModulePath());
  EXPECT_EQ(first.seenBefore, 1);
  EXPECT_EQ(first.screened, 1);  // 5.msg
  EXPECT_EQ(first.notices, 1);
  const modulehost::ScreenSummary second = area.Run(config, FakeModulePath());
  EXPECT_EQ(second.screened, 0);
  EXPECT_EQ(second.notices, 0);
  EXPECT_EQ(second.seenBefore, 3);  // 3.msg, 5.msg and the notice
}

// A change an earlier version began, unfinished, holds its message by the
// fingerprint without the body: the message is in hand, not screened again
// (a second notice) while the change waits.
TEST(ScreenRunTest, AChangeAnEarlierVersionLeftUnfinishedKeepsItsMessageInHand) {
  ScreenFixture area;
  RawMessage message = Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "", 3);
  message.text = "\x01INTL 2:999/4 2:240/5\rNo MSGID\r";
  area.Put("3.msg", message);
  modulehost::ChangeIntent intent;
  intent.id = 1;
  intent.fingerprint = msgarea::EarlierFingerprint(ParseBytes(message.Bytes()));
  intent.name = "3.msg";
  intent.action = modulehost::Action::kRewrite;
  intent.attr = ATTR_LOCAL | ATTR_SENT | ATTR_ORPHAN;
  intent.notices = {std::string(msgarea::kMaxMessageFileSize + 1, 'x')};  // cannot be read: stays unfinished
  files::PosixFileSystem files;
  files::IntentJournal journal(area.message(msgarea::kJournalName), files);
  ASSERT_EQ(journal.Append({modulehost::EncodeIntent(intent)}, true), 0);
  const modulehost::ScreenSummary summary = area.Run(area.RealConfig());
  EXPECT_EQ(summary.screened, 0);
  EXPECT_EQ(summary.notices, 0);
  EXPECT_EQ(summary.failed, 1);
}

// A symbolic link named N.msg was refused ("Too many levels of symbolic
// links") and left to the tosser, which exports what it leads to unscreened.
// A link to a message file of the area is screened, and its change made to
// that file (the link still leads to it; with Kill both go); a link that
// leads anywhere else is left as it is, saying why.
TEST(ScreenRunTest, ASymlinkedMessageIsScreenedAndChangedWhereItLeads) {
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "Kill" : "mark");
    ScreenFixture area;
    area.Put("5.msg", Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3));
    ASSERT_EQ(::symlink("5.msg", area.message("3.msg").c_str()), 0);
    WriteBytes(area.path("elsewhere.msg"),
               Netmail("Emil", {2, 240, 5, 0}, "Gina", {2, 999, 4, 0}, ATTR_LOCAL, "Out\r", 4).Bytes());
    ASSERT_EQ(::symlink(area.path("elsewhere.msg").c_str(), area.message("7.msg").c_str()), 0);
    WriteBytes(area.message("notes.txt"), {'x'});
    ASSERT_EQ(::symlink("notes.txt", area.message("8.msg").c_str()), 0);
    const auto before = area.Messages();
    const modulehost::ScreenSummary summary = area.Run(area.RealConfig(kill ? std::vector<std::string>{"Kill"}
                                                                             : std::vector<std::string>{}));
    EXPECT_EQ(summary.screened, 1);
    EXPECT_EQ(summary.notices, 1);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(summary.damaged, 3);  // 5.msg, another name of 3.msg; 7.msg and 8.msg
    const std::string log = area.Log();
    EXPECT_NE(log.find("5.msg: another name of 3.msg"), std::string::npos) << log;
    EXPECT_NE(log.find("7.msg: a symbolic link to " + std::filesystem::canonical(area.path("elsewhere.msg")).string() +
                       ", which is no message file of this area; left as it is"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("8.msg: a symbolic link to "), std::string::npos) << log;
    if (kill) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(area.message("3.msg"))));
      EXPECT_FALSE(std::filesystem::exists(area.message("5.msg")));
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(area.message("3.msg")));
      EXPECT_EQ(AttrOf(ReadBytes(area.message("5.msg"))), ATTR_LOCAL | ATTR_SENT | ATTR_ORPHAN);
    }
    EXPECT_EQ(ReadBytes(area.path("elsewhere.msg")), before.at("7.msg"));
    EXPECT_EQ(area.Run(area.RealConfig()).notices, 0);
  }
}

// A run that cannot see its nodelist would answer "unlisted" for every node
// and bounce good mail: before anything is touched, every index the module
// is given must be there and readable, and there must be one.
TEST(ScreenRunTest, ARunThatCannotSeeItsNodelistStopsBeforeAnything) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  WriteBytes(area.path("EMPTY.ndx"), {});
  std::filesystem::create_directory(area.path("FOLDER.ndx"));
  const auto before = DirectoryContents(area.netmail());
  const std::string good = area.path("NODEX.ndx");
  struct Case {
    std::vector<std::vector<std::string>> lines;
    std::string reason;
  };
  std::vector<std::vector<std::string>> tooMany(21, {"ListGate", "Nodelist", good});
  const Case cases[] = {
      {{{"ListGate", "Nodelist", good}, {"ListGate", "Nodelist", area.path("GONE.ndx")}},
       area.path("GONE.ndx") + ": missing (named at " + area.path("listgate.cfg") + ":11)"},
      {{{"ListGate", "Nodelist", good}, {"ListGate", "Nodelist", area.path("EMPTY.ndx")}},
       area.path("EMPTY.ndx") + ": empty (named at " + area.path("listgate.cfg") + ":11)"},
      {{{"ListGate", "nodelist", area.path("FOLDER.ndx")}},
       area.path("FOLDER.ndx") + ": not a regular file (named at " + area.path("listgate.cfg") + ":10)"},
      {{{"ListGate", "Nodelist"}}, area.path("listgate.cfg") + ":10: Nodelist needs the path of an index"},
      {{{"ListGate", "Quiet"}},
       area.path("listgate.cfg") + ": no \"ListGate Nodelist\" line: without an index the module screens nothing"},
      {tooMany, area.path("listgate.cfg") + ":30: more than 20 Nodelist lines; the module takes 20"},
  };
  for (const Case& c : cases) {
    try {
      area.Run(area.Config(c.lines));
      ADD_FAILURE() << c.reason;
    } catch (const modulehost::RunError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
    EXPECT_EQ(DirectoryContents(area.netmail()), before) << c.reason;
  }
}

TEST(ScreenRunTest, DeleteWithoutANoticeIsRefused) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const auto before = area.Messages();
  const modulehost::ScreenSummary summary = area.Run(area.Config({{"Fake", "Answer", std::to_string(ACTION_KILL)}}), FakeModulePath());
  EXPECT_EQ(summary.failed, 5);
  EXPECT_EQ(area.Messages(), before);
  EXPECT_NE(area.Log().find(" LGAT 2.msg: asked to delete it without a notice; kept\n"), std::string::npos);
}

TEST(ScreenRunTest, ANoticeLeftOpenIsDiscardedAndTheMessageKept) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const auto before = area.Messages();
  const modulehost::ScreenSummary summary =
      area.Run(area.Config({{"Fake", "LeaveOpen"}, {"Fake", "MarkSent"}, {"Fake", "Answer", std::to_string(ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE)}}), FakeModulePath());
  EXPECT_EQ(summary.failed, 5);
  EXPECT_EQ(summary.notices, 0);
  EXPECT_EQ(area.Messages(), before);
  // Not remembered: the next run screens them again.
  EXPECT_EQ(area.Run(area.Config({}), FakeModulePath()).screened, 5);
}

TEST(ScreenRunTest, ARewriteKeepsTheStoredTextNotTheModulesCopy) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  const auto before = area.Messages();
  area.Run(area.Config({{"Fake", "Scribble"}, {"Fake", "MarkSent"}, {"Fake", "Answer", std::to_string(ACTION_REWRITE)}}), FakeModulePath());
  for (const auto& [name, bytes] : area.Messages()) {
    EXPECT_EQ(ParseBytes(bytes).text, ParseBytes(before.at(name)).text) << name;
    EXPECT_EQ(AttrOf(bytes), AttrOf(before.at(name)) | ATTR_SENT | ATTR_ORPHAN) << name;
  }
}

TEST(ScreenRunTest, ModuleLogLinesAreData) {
  ScreenFixture area;
  area.Put("2.msg", Netmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, ATTR_LOCAL, "x\r"));
  area.Run(area.Config({{"Fake", "LogData"}}), FakeModulePath());
  EXPECT_NE(area.Log().find(" LGAT %s%n%x second line\n"), std::string::npos);
}

TEST(ScreenRunTest, LinesNotForTheModuleStopTheRunBeforeAnything) {
  struct Case {
    std::vector<std::vector<std::string>> lines;
    std::string reason;
  };
  const Case cases[] = {
      {{{"Fake", "Notice"}, {"Nodelist", "x"}}, ":11: unknown keyword \"Nodelist\""},
      {{{"Fake", "Notice"}, {"FAKE", "Bogus"}}, ":11: the module does not take \"FAKE Bogus\" (it gave no reason)"},
  };
  for (const Case& c : cases) {
    ScreenFixture area;
    area.PutOnePerOutcome();
    const auto before = DirectoryContents(area.netmail());
    const modulehost::HostConfig config = area.Config(c.lines);
    try {
      area.Run(config, FakeModulePath());
      ADD_FAILURE() << c.reason;
    } catch (const modulehost::RunError& error) {
      EXPECT_EQ(std::string(error.what()), config.file + c.reason);
    }
    EXPECT_EQ(DirectoryContents(area.netmail()), before);
  }
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Whatever way a run ends, the module is told once, and its log route is
// closed behind it.
TEST(ScreenRunTest, TheModuleIsEndedOnceOnEveryWayOut) {
  {
    ScreenFixture area;
    area.PutOnePerOutcome();
    area.Run(area.Config({{"Fake", "LogTerm"}}), FakeModulePath());
    EXPECT_EQ(Count(area.Log(), " LGAT fake module ended\n"), 1u);
  }
  {
    ScreenFixture area;
    modulehost::HostConfig config = area.Config({{"Fake", "LogTerm"}});
    config.netmail = area.path("no-such-folder");
    EXPECT_THROW(area.Run(config, FakeModulePath()), modulehost::RunError);
    EXPECT_EQ(Count(area.Log(), " LGAT fake module ended\n"), 1u);
  }
  {
    ScreenFixture area;
    EXPECT_THROW(area.Run(area.Config({{"Fake", "LogTerm"}, {"Fake", "Bogus"}}), FakeModulePath()),
                 modulehost::RunError);
    EXPECT_EQ(Count(area.Log(), " LGAT fake module ended\n"), 1u);
  }
}

// A record that exists but cannot be read would make every message look new
// and bounce every sender a second time: the run stops before anything.
TEST(ScreenRunTest, UnreadableRecordStopsTheRunBeforeAnythingIsTouched) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  std::filesystem::create_directory(area.message("listgate.screened"));
  const auto before = DirectoryContents(area.netmail());
  try {
    area.Run(area.RealConfig());
    ADD_FAILURE() << "the run went on";
  } catch (const modulehost::RunError& error) {
    EXPECT_NE(std::string(error.what()).find("cannot read the record of screened messages"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(DirectoryContents(area.netmail()), before);
}

}  // namespace
}  // namespace listgate::testing
