// The record of screened messages across runs, and the MSGID serials.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "msgarea/screened_record.h"

namespace listgate::msgarea {
namespace {

using files::PosixFileSystem;

using testing::TempDir;

// Loads the record; answers the lines that could not be read.
int Load(ScreenedRecord& record) {
  int bad = -1;
  EXPECT_EQ(record.Load(bad), 0);
  return bad;
}

TEST(ScreenedRecordTest, RemembersNameAndFingerprintAcrossRuns) {
  TempDir dir;
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kScreenedRecordName, files);
    int bad = -1;
    EXPECT_EQ(record.Load(bad), 0);  // no file yet: empty
    EXPECT_EQ(bad, 0);
    ASSERT_EQ(record.Remember("2.msg", 0x1234), 0);
    ASSERT_EQ(record.Remember("3.msg", 0xABCD), 0);
    ASSERT_EQ(record.Remember("2.msg", 0x5678), 0);  // rewritten: the later line counts
  }
  ScreenedRecord record(dir / kScreenedRecordName, files);
  EXPECT_EQ(Load(record), 0);
  EXPECT_TRUE(record.WasScreened("2.msg", 0x5678));
  EXPECT_FALSE(record.WasScreened("2.msg", 0x1234));
  EXPECT_TRUE(record.WasScreened("3.msg", 0xABCD));
  EXPECT_FALSE(record.WasScreened("3.msg", 0xABCE));  // a new message under a freed number
  EXPECT_FALSE(record.WasScreened("4.msg", 0xABCD));
}

TEST(ScreenedRecordTest, SerialsNeverRepeatEvenWhenTheClockGoesBack) {
  TempDir dir;
  PosixFileSystem files;
  std::uint32_t serial = 0;
  {
    ScreenedRecord record(dir / kScreenedRecordName, files);
    Load(record);
    ASSERT_EQ(record.NextSerial(1000, serial), 0);
    EXPECT_EQ(serial, 1000u);
    ASSERT_EQ(record.NextSerial(1000, serial), 0);
    EXPECT_EQ(serial, 1001u);
  }
  ScreenedRecord record(dir / kScreenedRecordName, files);
  Load(record);
  ASSERT_EQ(record.NextSerial(500, serial), 0);
  EXPECT_EQ(serial, 1002u);
  ASSERT_EQ(record.NextSerial(5000, serial), 0);
  EXPECT_EQ(serial, 5000u);
}

TEST(ScreenedRecordTest, CompactKeepsWhatStillExistsAndTheSerial) {
  TempDir dir;
  PosixFileSystem files;
  std::uint32_t serial = 0;
  {
    ScreenedRecord record(dir / kScreenedRecordName, files);
    record.Remember("2.msg", 1);
    record.Remember("3.msg", 2);
    record.NextSerial(7000, serial);
    ASSERT_EQ(record.Compact([](const std::string& name) { return name == "3.msg"; }), 0);
  }
  EXPECT_EQ(testing::DirectoryContents(dir.path()).size(), 1u);  // no temporary left
  ScreenedRecord record(dir / kScreenedRecordName, files);
  Load(record);
  EXPECT_FALSE(record.WasScreened("2.msg", 1));
  EXPECT_TRUE(record.WasScreened("3.msg", 2));
  record.NextSerial(1, serial);
  EXPECT_EQ(serial, 7001u);
}

TEST(ScreenedRecordTest, UnreadableLinesAreSkippedAndCounted) {
  TempDir dir;
  testing::WriteBytes(dir / kScreenedRecordName,
                      {'L', 'i', 's', 't', 'G', 'a', 't', 'e', ' ', 's', 'c', 'r', 'e', 'e', 'n', 'e', 'd', ' ',
                       '1', '\n', 'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n', '2', '.', 'm', 's', 'g', ' ', 'z', '\n',
                       '3', '.', 'm', 's', 'g', ' ', 'f', '\n'});
  PosixFileSystem files;
  ScreenedRecord record(dir / kScreenedRecordName, files);
  EXPECT_EQ(Load(record), 2);
  EXPECT_TRUE(record.WasScreened("3.msg", 0xF));
}

// Treating a record that cannot be read as empty would screen every message
// again and bounce every sender twice: only a missing record is empty.
TEST(ScreenedRecordTest, UnreadableRecordIsAFaultNotAnEmptyRecord) {
  TempDir dir;
  std::filesystem::create_directory(dir / kScreenedRecordName);
  PosixFileSystem files;
  ScreenedRecord record(dir / kScreenedRecordName, files);
  int bad = 0;
  EXPECT_EQ(record.Load(bad), EISDIR);
}

}  // namespace
}  // namespace listgate::msgarea
