// The area on disk: the snapshot, the numbering of new messages, and stores,
// replacements and removals that are whole or not at all.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/support/faulty_file_system.h"
#include "msgarea/netmail_area.h"
#include "tests/support/raw_message.h"

namespace listgate::msgarea {
namespace {

using files::PosixFileSystem;

using testing::DirectoryContents;
using testing::FaultyFileSystem;
using testing::HighWaterRecord;
using testing::RawMessage;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> Names(const std::vector<AreaEntry>& entries) {
  std::vector<std::string> names;
  for (const AreaEntry& entry : entries) names.push_back(entry.name);
  return names;
}

StoredMessage Message(const std::string& body) {
  RawMessage raw;
  raw.text = body;
  StoredMessage message;
  std::string reason;
  EXPECT_TRUE(ParseStoredMessage(raw.Bytes(), message, reason));
  return message;
}

TEST(NetmailAreaTest, MessageFilesAreNamedByAPositive32BitNumberAndMsgInAnyCase) {
  EXPECT_EQ(MessageNumberOf("12.msg"), 12u);
  EXPECT_EQ(MessageNumberOf("12.MSG"), 12u);
  EXPECT_EQ(MessageNumberOf("12.Msg"), 12u);
  EXPECT_EQ(MessageNumberOf("4294967295.msg"), 4294967295u);
  for (const char* other : {"012.msg", "0.msg", ".msg", "12.msg.bak", "a12.msg", "12.txt", "4294967296.msg",
                            "listgate.screened", "12.ms"}) {
    EXPECT_EQ(MessageNumberOf(other), 0u) << other;
  }
}

TEST(NetmailAreaTest, SnapshotInNumberOrderWithoutTheHighWaterRecord) {
  TempDir dir;
  WriteBytes(dir / "1.msg", HighWaterRecord(50).Bytes());
  for (const char* name : {"10.msg", "2.MSG", "3.msg", "007.msg", "notes.msg", "5.msg.bak"}) {
    WriteBytes(dir / name, RawMessage().Bytes());
  }
  WriteBytes(dir / ".listgate-99999-1.tmp", {1, 2, 3});  // left by a killed run
  PosixFileSystem files;
  NetmailArea area(dir.path(), files);
  std::vector<AreaEntry> entries;
  std::string reason;
  ASSERT_TRUE(area.TakeSnapshot(entries, reason)) << reason;
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"2.MSG", "3.msg", "10.msg"}));
  EXPECT_EQ(area.highWaterMark(), 50u);
  EXPECT_FALSE(std::filesystem::exists(dir / ".listgate-99999-1.tmp"));

  std::uint32_t number = 0;
  ASSERT_EQ(area.StoreNew(Message("new\r"), number), 0);
  EXPECT_EQ(number, 51u);  // above the high-water mark
}

// 1.msg was left out whatever it held, and its replyTo taken for a mark:
// husky's hpt stores the first netmail of an empty area there, and transit
// mail to an unlisted node went out unscreened.
TEST(NetmailAreaTest, OneMsgIsAMessageUnlessItIsAHighWaterRecord) {
  struct Case {
    const char* name;
    RawMessage raw;
    bool isMessage;
    std::uint32_t mark;
  };
  RawMessage withText = HighWaterRecord(50);
  withText.text = "\x01INTL 2:999/4 2:240/5\rHello\r";
  RawMessage withAddress = HighWaterRecord(50);
  withAddress.destNet = 999;
  RawMessage otherWords = HighWaterRecord(50);  // another tool's names and attributes
  otherWords.from = "Tosser";
  otherWords.subject = "";
  otherWords.attr = 0;
  RawMessage netmail;  // as hpt stores it
  netmail.replyTo = 50;
  const Case cases[] = {
      {"CrashMail's record", HighWaterRecord(50), false, 50},
      {"the same shape from another tool", otherWords, false, 50},
      {"a netmail", netmail, true, 0},
      {"a record's names with text", withText, true, 0},
      {"a record's names with an address", withAddress, true, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes(dir / "1.msg", c.raw.Bytes());
    WriteBytes(dir / "3.msg", RawMessage().Bytes());
    PosixFileSystem files;
    NetmailArea area(dir.path(), files);
    std::vector<AreaEntry> entries;
    std::string reason;
    ASSERT_TRUE(area.TakeSnapshot(entries, reason)) << reason;
    EXPECT_EQ(Names(entries), c.isMessage ? (std::vector<std::string>{"1.msg", "3.msg"})
                                          : (std::vector<std::string>{"3.msg"}))
        << c.name;
    EXPECT_EQ(area.highWaterMark(), c.mark) << c.name;
    std::uint32_t number = 0;
    ASSERT_EQ(area.StoreNew(Message("new\r"), number), 0) << c.name;
    EXPECT_EQ(number, c.isMessage ? 4u : 51u) << c.name;
  }
}

TEST(NetmailAreaTest, NewNumbersSkipEveryNumberTaken) {
  TempDir dir;
  WriteBytes(dir / "7.MSG", RawMessage().Bytes());  // upper case counts as taken
  PosixFileSystem files;
  NetmailArea area(dir.path(), files);
  std::vector<AreaEntry> entries;
  std::string reason;
  ASSERT_TRUE(area.TakeSnapshot(entries, reason));
  WriteBytes(dir / "8.msg", RawMessage().Bytes());  // a tosser took 8 meanwhile
  std::uint32_t number = 0;
  ASSERT_EQ(area.StoreNew(Message("first\r"), number), 0);
  EXPECT_EQ(number, 9u);
  ASSERT_EQ(area.StoreNew(Message("second\r"), number), 0);
  EXPECT_EQ(number, 10u);
  EXPECT_EQ(ReadBytes(dir / "9.msg"), SerializeStoredMessage(Message("first\r")));
  EXPECT_EQ(ReadBytes(dir / "8.msg"), RawMessage().Bytes());  // never overwritten
}

TEST(NetmailAreaTest, AnEmptyAreaNeverGetsNumberOne) {
  TempDir dir;
  PosixFileSystem files;
  NetmailArea area(dir.path(), files);
  std::vector<AreaEntry> entries;
  std::string reason;
  ASSERT_TRUE(area.TakeSnapshot(entries, reason));
  std::uint32_t number = 0;
  ASSERT_EQ(area.StoreNew(Message("x\r"), number), 0);
  EXPECT_EQ(number, 2u);
}

TEST(NetmailAreaTest, ReadRefusesWhatIsNoMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir / "4.msg");
  WriteBytes(dir / "5.msg", std::vector<std::uint8_t>(20, 'x'));
  WriteBytes(dir / "6.msg", {});
  std::filesystem::resize_file(dir / "6.msg", kMaxMessageFileSize + 1);
  PosixFileSystem files;
  NetmailArea area(dir.path(), files);
  StoredMessage message;
  FileFacts facts;
  std::string reason;
  EXPECT_FALSE(area.Read(AreaEntry{4, "4.msg"}, message, facts, reason));
  EXPECT_EQ(reason, "not a regular file");
  EXPECT_FALSE(area.Read(AreaEntry{5, "5.msg"}, message, facts, reason));
  EXPECT_EQ(reason, "shorter than a message header (20 bytes)");
  EXPECT_FALSE(area.Read(AreaEntry{6, "6.msg"}, message, facts, reason));
  EXPECT_EQ(reason, "larger than 4194304 bytes");
  EXPECT_FALSE(area.Read(AreaEntry{7, "7.msg"}, message, facts, reason));
  EXPECT_EQ(reason, "cannot be opened: No such file or directory");
}

// A FIFO called 3.msg held the run (and the area's lock) for ever: opening
// it waited for a writer. A socket said "cannot be opened: No such device or
// address", as if the disk were at fault.
TEST(NetmailAreaTest, AFifoASocketOrADeviceIsNotARegularFileAndNeverWaitedOn) {
  ::alarm(60);  // a wait for ever ends the test instead
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "3.msg").c_str(), 0644), 0);
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "4.msg";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A device node (the null device) needs root to make.
  const bool device = ::mknod((dir / "5.msg").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  PosixFileSystem files;
  NetmailArea area(dir.path(), files);
  std::vector<AreaEntry> listed;
  std::string reason;
  ASSERT_TRUE(area.TakeSnapshot(listed, reason)) << reason;
  std::vector<AreaEntry> unlisted;  // as if the folder's listing did not tell the type
  for (const AreaEntry& entry : listed) unlisted.push_back(AreaEntry{entry.number, entry.name});
  EXPECT_EQ(listed.size(), device ? 3u : 2u);
  for (const auto* entries : {&listed, &unlisted}) {
    for (const AreaEntry& entry : *entries) {
      StoredMessage message;
      FileFacts facts;
      EXPECT_FALSE(area.Read(entry, message, facts, reason)) << entry.name;
      EXPECT_EQ(reason, "not a regular file") << entry.name;
    }
  }
  ::close(socketFd);
  ::alarm(0);
}

TEST(NetmailAreaTest, OneRunAtATime) {
  TempDir dir;
  PosixFileSystem files;
  NetmailArea first(dir.path(), files), second(dir.path(), files);
  std::string reason;
  ASSERT_TRUE(first.Lock(reason)) << reason;
  EXPECT_FALSE(second.Lock(reason));
  EXPECT_EQ(reason, "another listgate run holds the netmail directory " + dir.path());
}

// Fail each file operation of a store in turn: the area then holds exactly
// what it held before, no temporary file included.
TEST(NetmailAreaTest, FailedStoreLeavesNothingBehind) {
  for (int failAt = 1;; ++failAt) {
    TempDir dir;
    WriteBytes(dir / "2.msg", RawMessage().Bytes());
    const auto before = DirectoryContents(dir.path());
    FaultyFileSystem files(failAt);
    NetmailArea area(dir.path(), files);
    std::vector<AreaEntry> entries;
    std::string reason;
    ASSERT_TRUE(area.TakeSnapshot(entries, reason));
    std::uint32_t number = 0;
    const int error = area.StoreNew(Message("notice\r"), number);
    const auto after = DirectoryContents(dir.path());
    if (error != 0) {
      EXPECT_EQ(after, before) << "fault at operation " << failAt;
      continue;
    }
    // Done: the new message whole, and nothing else new (a failed cleanup of
    // the temporary name leaves only a name the next run sweeps).
    EXPECT_EQ(after.at("3.msg"), SerializeStoredMessage(Message("notice\r"))) << failAt;
    for (const auto& [name, bytes] : after) {
      EXPECT_TRUE(before.count(name) || name == "3.msg" || name.rfind(".listgate-", 0) == 0) << name;
    }
    if (files.calls() < failAt) break;  // no fault was reached: every point has been tried
  }
}

TEST(NetmailAreaTest, ReplaceIsWholeOrNotAtAll) {
  for (int failAt = 1;; ++failAt) {
    TempDir dir;
    const StoredMessage old = Message("old text\r");
    const StoredMessage changed = Message("new text, longer than the old\r");
    WriteBytes(dir / "4.msg", SerializeStoredMessage(old));
    ::chmod((dir / "4.msg").c_str(), 0600);
    FaultyFileSystem files(failAt);
    NetmailArea area(dir.path(), files);
    const int error = area.Replace(AreaEntry{4, "4.msg"}, changed, 0600);
    const auto after = DirectoryContents(dir.path());
    EXPECT_EQ(after.size(), 1u) << "fault at operation " << failAt;
    EXPECT_EQ(after.at("4.msg"), SerializeStoredMessage(error == 0 ? changed : old)) << failAt;
    if (error == 0) {
      struct stat status {};
      ASSERT_EQ(::stat((dir / "4.msg").c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    if (files.calls() < failAt) break;
  }
}

}  // namespace
}  // namespace listgate::msgarea
