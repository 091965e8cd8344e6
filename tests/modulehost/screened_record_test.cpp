// The record of screened messages across runs, and the MSGID serials.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "files/append_log.h"
#include "modulehost/screened_record.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace listgate::modulehost {
namespace {

using files::PosixFileSystem;

using testing::TempDir;

constexpr const char* kRecordName = "listgate.screened";

// Loads the record; answers the lines that could not be read.
int Load(ScreenedRecord& record) {
  int bad = -1;
  EXPECT_EQ(record.Load(bad), 0);
  return bad;
}

// A message is known by its fingerprint, whatever its file is called now: a
// tool that renumbers the area does not make it new.
TEST(ScreenedRecordTest, RemembersFingerprintsAcrossRunsWhateverTheName) {
  TempDir dir;
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kRecordName, files);
    EXPECT_EQ(Load(record), 0);  // no file yet: empty
    ASSERT_EQ(record.Remember("2.msg", 0x1234), 0);
    ASSERT_EQ(record.Remember("3.msg", 0xABCD, false), 0);  // may wait...
    ASSERT_EQ(record.Remember("4.msg", 0x5678), 0);         // ...and goes out with the next
  }
  ScreenedRecord record(dir / kRecordName, files);
  EXPECT_EQ(Load(record), 0);
  EXPECT_TRUE(record.WasScreened(0x1234));
  EXPECT_TRUE(record.WasScreened(0xABCD));
  EXPECT_TRUE(record.WasScreened(0x5678));
  EXPECT_FALSE(record.WasScreened(0xABCE));  // a new message, under whatever number
}

TEST(ScreenedRecordTest, SerialsNeverRepeatEvenWhenTheClockGoesBack) {
  TempDir dir;
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kRecordName, files);
    Load(record);
    EXPECT_EQ(record.TakeSerial(1000), 1000u);
    EXPECT_EQ(record.TakeSerial(1000), 1001u);
    ASSERT_EQ(record.NoteSerial(), 0);
  }
  ScreenedRecord record(dir / kRecordName, files);
  Load(record);
  EXPECT_EQ(record.TakeSerial(500), 1002u);
  record.RaiseSerial(4000);  // given out by a run the record did not hear of
  EXPECT_EQ(record.TakeSerial(600), 4001u);
  EXPECT_EQ(record.TakeSerial(5000), 5000u);
}

TEST(ScreenedRecordTest, CompactKeepsWhatStillExistsAndTheSerial) {
  TempDir dir;
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kRecordName, files);
    record.Remember("2.msg", 1);
    record.Remember("3.msg", 2);
    record.TakeSerial(7000);
    const auto keep = [](std::uint64_t fingerprint) { return fingerprint == 2; };
    ASSERT_EQ(record.Compact(keep), 0);
    // The file holds the lines Lines() gives, one entry each.
    std::vector<std::string> entries;
    ASSERT_EQ(files::AppendLog(dir / kRecordName, files).Read(entries), 0);
    EXPECT_EQ(entries, record.Lines(keep));
  }
  EXPECT_EQ(testing::DirectoryContents(dir.path()).size(), 1u);  // no temporary left
  ScreenedRecord record(dir / kRecordName, files);
  Load(record);
  EXPECT_FALSE(record.WasScreened(1));
  EXPECT_TRUE(record.WasScreened(2));
  EXPECT_EQ(record.TakeSerial(1), 7001u);
}

// An append that failed (a full disk) dropped its lines, and the next Flush
// answered success: the journal then noted the change done ahead of the
// record, and the next run screened the message again (a second notice). Its
// lines now stay for Compact, and every later Flush fails.
TEST(ScreenedRecordTest, AFailedAppendFailsEveryLaterFlushAndKeepsItsLines) {
  for (const bool partly : {false, true}) {
    TempDir dir;
    testing::FaultyFileSystem files(1);  // the first append
    if (partly) files.WriteShort();
    {
      ScreenedRecord record(dir / kRecordName, files);
      EXPECT_EQ(Load(record), 0);
      EXPECT_EQ(record.Remember("2.msg", 0x1234), ENOSPC) << partly;
      EXPECT_NE(record.Flush(), 0) << partly;
      EXPECT_EQ(record.Remember("3.msg", 0x5678), ENOSPC) << partly;
      EXPECT_NE(record.Flush(), 0) << partly;
      ASSERT_EQ(record.Compact([](std::uint64_t) { return true; }), 0) << partly;
      EXPECT_EQ(record.Flush(), 0) << partly;
    }
    files::PosixFileSystem real;
    ScreenedRecord record(dir / kRecordName, real);
    EXPECT_EQ(Load(record), 0);
    EXPECT_TRUE(record.WasScreened(0x1234)) << partly;
    EXPECT_TRUE(record.WasScreened(0x5678)) << partly;
  }
}

// A record whose last entry a killed run tore: the next append cuts the tear
// off first, so that what it appends is read back.
TEST(ScreenedRecordTest, AnEntryAppendedAfterATornTailIsReadBack) {
  TempDir dir;
  const std::string whole = files::AppendLog::Encode({"ListGate screened 1", "2.msg 1234", "3.msg 5678"});
  dir.Write(kRecordName, whole.substr(0, whole.size() - 2));
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kRecordName, files);
    EXPECT_EQ(Load(record), 0);
    EXPECT_FALSE(record.WasScreened(0x5678));
    ASSERT_EQ(record.Remember("4.msg", 0x9ABC), 0);
    ASSERT_EQ(record.Flush(), 0);
  }
  ScreenedRecord record(dir / kRecordName, files);
  EXPECT_EQ(Load(record), 0);
  EXPECT_TRUE(record.WasScreened(0x1234));
  EXPECT_TRUE(record.WasScreened(0x9ABC));
}

// Records that sysops have, written before the record became a log: read as
// they were (a last line without its newline is torn, and ignored), and
// rewritten in the log's form before anything is appended.
TEST(ScreenedRecordTest, APlainTextRecordIsReadAndRewrittenBeforeAnAppend) {
  TempDir dir;
  dir.Write(kRecordName, "ListGate screened 1\nserial 00001000\n2.msg 1234\n3.msg 56");
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kRecordName, files);
    EXPECT_EQ(Load(record), 0);
    EXPECT_TRUE(record.WasScreened(0x1234));
    EXPECT_FALSE(record.WasScreened(0x56));
    ASSERT_EQ(record.Remember("4.msg", 0x9ABC), 0);
    ASSERT_EQ(record.Flush(), 0);
  }
  std::vector<std::string> entries;
  const auto raw = testing::ReadBytes(dir / kRecordName);
  const std::string bytes(raw.begin(), raw.end());
  EXPECT_EQ(files::AppendLog::Decode(bytes, entries), bytes.size());
  ScreenedRecord record(dir / kRecordName, files);
  EXPECT_EQ(Load(record), 0);
  EXPECT_TRUE(record.WasScreened(0x1234));
  EXPECT_TRUE(record.WasScreened(0x9ABC));
  EXPECT_EQ(record.TakeSerial(1), 0x1001u);
}

TEST(ScreenedRecordTest, UnreadableLinesAreSkippedAndCounted) {
  TempDir dir;
  dir.Write(kRecordName, "ListGate screened 1\n"  // the first line of every record
                                 "garbage\n"              // no fingerprint
                                 "2.msg z\n"              // a fingerprint that is no hex number
                                 "3.msg f\n");
  PosixFileSystem files;
  ScreenedRecord record(dir / kRecordName, files);
  EXPECT_EQ(Load(record), 2);
  EXPECT_TRUE(record.WasScreened(0xF));
}

// Treating a record that cannot be read as empty would screen every message
// again and bounce every sender twice: only a missing record is empty.
TEST(ScreenedRecordTest, UnreadableRecordIsAFaultNotAnEmptyRecord) {
  TempDir dir;
  std::filesystem::create_directory(dir / kRecordName);
  PosixFileSystem files;
  ScreenedRecord record(dir / kRecordName, files);
  int bad = 0;
  EXPECT_EQ(record.Load(bad), EISDIR);
}

}  // namespace
}  // namespace listgate::modulehost
