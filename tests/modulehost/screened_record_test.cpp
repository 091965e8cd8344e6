// The record of screened messages across runs, and the MSGID serials.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "modulehost/screened_record.h"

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
    ASSERT_EQ(record.Compact([](std::uint64_t fingerprint) { return fingerprint == 2; }, true), 0);
  }
  EXPECT_EQ(testing::DirectoryContents(dir.path()).size(), 1u);  // no temporary left
  ScreenedRecord record(dir / kRecordName, files);
  Load(record);
  EXPECT_FALSE(record.WasScreened(1));
  EXPECT_TRUE(record.WasScreened(2));
  EXPECT_EQ(record.TakeSerial(1), 7001u);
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
