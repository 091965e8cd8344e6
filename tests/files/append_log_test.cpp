// The one append-only log of the journal and the record: only whole entries
// are read, nothing is appended behind damage, a failed append is never
// forgotten, and the log's name is as durable as its bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "files/append_log.h"
#include "files/intent_journal.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace listgate::files {
namespace {

using testing::FaultyFileSystem;
using testing::ReadBytes;
using testing::TempDir;

using Entries = std::vector<std::string>;

Entries Read(const std::string& path) {
  PosixFileSystem files;
  AppendLog log(path, files);
  Entries entries;
  EXPECT_EQ(log.Read(entries), 0);
  return entries;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Each kind of damage ends the log where it stands, and the reader says how
// far the whole entries go.
TEST(AppendLogTest, ReadingTakesTheWholeEntriesBeforeTheFirstDamage) {
  const std::string two = AppendLog::Encode({"first", "second entry"});
  const std::size_t firstEnd = AppendLog::Encode({"first"}).size();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (std::size_t cut = firstEnd; cut < two.size(); ++cut) cases.push_back({"cut short", two.substr(0, cut)});
  std::string flipped = two;
  flipped.back() ^= 1;
  cases.push_back({"a payload byte changed", flipped});
  std::string badHash = two;
  badHash[firstEnd + 8] ^= 1;
  cases.push_back({"a hash byte changed", badHash});
  std::string tooLong = two;
  tooLong[firstEnd + 7] = 0x7F;  // a length far past the limit
  cases.push_back({"a length past the limit", tooLong + std::string(64, 'x')});
  std::string badMagic = two;
  badMagic[firstEnd] = 'X';
  cases.push_back({"no entry's first bytes", badMagic});
  for (const Case& c : cases) {
    Entries entries;
    EXPECT_EQ(AppendLog::Decode(c.bytes, entries), firstEnd) << c.what << ", " << c.bytes.size() << " bytes";
    EXPECT_EQ(entries, Entries{"first"}) << c.what;
  }
  Entries entries;
  EXPECT_EQ(AppendLog::Decode(two, entries), two.size());
  EXPECT_EQ(entries, (Entries{"first", "second entry"}));
}

// A journal whose last entry a killed run tore: the reader stopped there, but
// the next append went behind the tear, so that every later entry (a later
// run's intents) was synced and never read again.
TEST(AppendLogTest, AnEntryAppendedAfterATornJournalTailIsReadBack) {
  TempDir dir;
  const std::string torn = AppendLog::Encode({"intent 1", "intent 2"});
  dir.Write("journal", torn.substr(0, torn.size() - 3));
  PosixFileSystem files;
  IntentJournal journal(dir / "journal", files);
  Entries entries;
  ASSERT_EQ(journal.Load(entries), 0);
  EXPECT_EQ(entries, Entries{"intent 1"});
  ASSERT_EQ(journal.Append({"intent 3"}, true), 0);
  EXPECT_EQ(Read(dir / "journal"), (Entries{"intent 1", "intent 3"}));
  EXPECT_EQ(Text(ReadBytes(dir / "journal")), AppendLog::Encode({"intent 1", "intent 3"}));
}

// The same for a log appended to without being read first.
TEST(AppendLogTest, AnAppendCutsATornTailItWasNotToldOf) {
  TempDir dir;
  const std::string torn = AppendLog::Encode({"a", "b"});
  dir.Write("log", torn.substr(0, torn.size() - 1));
  PosixFileSystem files;
  AppendLog log(dir / "log", files);
  ASSERT_EQ(log.Append({"c"}), 0);
  EXPECT_EQ(Read(dir / "log"), (Entries{"a", "c"}));
}

// A failed append (a full disk, part of it written) fails every later append
// and sync: what the caller counts on may be missing. Replace makes it whole.
TEST(AppendLogTest, AFailedAppendFailsEveryLaterAppendAndSyncUntilReplaced) {
  for (const bool partly : {false, true}) {
    TempDir dir;
    dir.Write("log", AppendLog::Encode({"a"}));
    FaultyFileSystem files(1);
    if (partly) files.WriteShort();
    AppendLog log(dir / "log", files);
    EXPECT_EQ(log.Append({"b"}), ENOSPC) << partly;
    EXPECT_EQ(log.Append({"c"}), ENOSPC) << partly;
    EXPECT_EQ(log.Sync(), ENOSPC) << partly;
    EXPECT_EQ(log.failure(), ENOSPC) << partly;
    EXPECT_EQ(Read(dir / "log"), Entries{"a"}) << partly;
    ASSERT_EQ(log.Replace({"a", "b", "c"}), 0) << partly;
    EXPECT_EQ(log.Append({"d"}), 0) << partly;
    EXPECT_EQ(log.Sync(), 0) << partly;
    EXPECT_EQ(Read(dir / "log"), (Entries{"a", "b", "c", "d"})) << partly;
  }
}

// A new log's name is made durable with its bytes, by its first sync: the
// file's sync, then its folder's; nothing before (the append promises
// nothing). Removing the log syncs its folder. Failing either sync fails the
// call.
TEST(AppendLogTest, ANewLogsFolderIsSyncedWithItsFirstSyncAndRemovingSyncsIt) {
  {
    TempDir dir;
    FaultyFileSystem files;
    files.Trace();
    AppendLog log(dir / "log", files);
    ASSERT_EQ(log.Append({"a"}), 0);
    ASSERT_EQ(log.Append({"b"}), 0);
    EXPECT_EQ(files.trace().size(), 2u);  // the two appends
    ASSERT_EQ(log.Sync(), 0);
    ASSERT_EQ(files.trace().size(), 4u);
    EXPECT_EQ(files.trace()[2].rfind("sync-file ", 0), 0u) << files.trace()[2];
    EXPECT_EQ(files.trace()[3].rfind("sync-dir ", 0), 0u) << files.trace()[3];
    ASSERT_EQ(log.Append({"c"}), 0);
    ASSERT_EQ(log.Sync(), 0);
    EXPECT_EQ(files.trace().size(), 6u);  // once synced, the folder is not again
  }
  for (const int failAt : {2, 3}) {  // the file's sync, the folder's
    TempDir dir;
    FaultyFileSystem files(failAt);
    AppendLog log(dir / "log", files);
    ASSERT_EQ(log.Append({"a"}), 0);
    EXPECT_EQ(log.Sync(), EIO) << failAt;
    EXPECT_EQ(log.failure(), EIO) << failAt;
  }
  {
    TempDir dir;
    dir.Write("log", AppendLog::Encode({"a"}));
    FaultyFileSystem files(2);  // 1: the unlink, 2: the folder's sync
    AppendLog log(dir / "log", files);
    EXPECT_EQ(log.Replace({}), EIO);
    EXPECT_FALSE(std::filesystem::exists(dir / "log"));
  }
}

// Entries made in place are the bytes Encode gives for the same payloads,
// and append as they do; an entry longer than the reader takes refuses the
// whole append, and nothing is written.
TEST(AppendLogTest, EntriesMadeInPlaceAreTheEntriesOfTheirPayloads) {
  const Entries payloads = {"", "first", std::string(5000, 'x'), "fourth", "fifth entry"};
  std::size_t bytes = 0;
  for (const std::string& payload : payloads) bytes += payload.size();
  const auto inPlace = [&] {
    AppendLog::Entries entries(payloads.size(), bytes);
    for (const std::string& payload : payloads) entries.Open() += payload;
    return entries;
  };
  int error = -1;
  EXPECT_EQ(inPlace().Finish(error), AppendLog::Encode(payloads));
  EXPECT_EQ(error, 0);

  TempDir dir;
  PosixFileSystem files;
  AppendLog log(dir / "log", files);
  ASSERT_EQ(log.Append(inPlace()), 0);
  ASSERT_EQ(log.Append(AppendLog::Entries(0, 0)), 0);
  EXPECT_EQ(Read(dir / "log"), payloads);

  AppendLog::Entries huge(2, AppendLog::kMaxEntryBytes + 1);
  huge.Open() += "a";
  huge.Open().append(AppendLog::kMaxEntryBytes + 1, 'x');
  EXPECT_EQ(log.Append(std::move(huge)), EMSGSIZE);
  EXPECT_EQ(Read(dir / "log"), payloads);
}

// An entry the reader would stop at is refused, and nothing is written.
TEST(AppendLogTest, AnEntryLongerThanTheReaderTakesIsRefused) {
  TempDir dir;
  PosixFileSystem files;
  AppendLog log(dir / "log", files);
  ASSERT_EQ(log.Append({"a"}), 0);
  const std::string huge(AppendLog::kMaxEntryBytes + 1, 'x');
  EXPECT_EQ(log.Append({"b", huge}), EMSGSIZE);
  EXPECT_EQ(log.Replace({huge}), EMSGSIZE);
  EXPECT_EQ(Read(dir / "log"), Entries{"a"});
  EXPECT_EQ(log.Append({"c"}), 0);
  EXPECT_EQ(Read(dir / "log"), (Entries{"a", "c"}));
}

}  // namespace
}  // namespace listgate::files
