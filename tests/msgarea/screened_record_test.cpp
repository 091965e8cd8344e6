// The record of screened messages across runs, and the MSGID serials.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "msgarea/screened_record.h"

namespace listgate::msgarea {
namespace {

using files::PosixFileSystem;

using testing::TempDir;

TEST(ScreenedRecordTest, RemembersNameAndFingerprintAcrossRuns) {
  TempDir dir;
  PosixFileSystem files;
  {
    ScreenedRecord record(dir / kScreenedRecordName, files);
    EXPECT_EQ(record.Load(), 0);  // no file yet: empty
    ASSERT_EQ(record.Remember("2.msg", 0x1234), 0);
    ASSERT_EQ(record.Remember("3.msg", 0xABCD), 0);
    ASSERT_EQ(record.Remember("2.msg", 0x5678), 0);  // rewritten: the later line counts
  }
  ScreenedRecord record(dir / kScreenedRecordName, files);
  EXPECT_EQ(record.Load(), 0);
  EXPECT_TRUE(record.WasScreened("2.msg", 0x5678));
  EXPECT_FALSE(record.WasScreened("2.msg", 0x1234));
  EXPECT_TRUE(record.WasScreened("3.msg", 0xABCD));
  EXPECT_FALSE(record.WasScreened("3.msg", 0xABCE));  // a new message under a freed number
  EXPECT_FALSE(record.WasScreened("4.msg", 0xABCD));
}

// A serial is the greater of the time passed in and the last serial plus one. Asking twice at 1000
// gives 1000 and 1001; after a reload, 500 gives 1002, and 5000 jumps ahead to 5000.
TEST(ScreenedRecordTest, SerialsNeverRepeatEvenWhenTheClockGoesBack) {
  TempDir dir;
  PosixFileSystem files;
  std::uint32_t serial = 0;
  {
    ScreenedRecord record(dir / kScreenedRecordName, files);
    record.Load();
    ASSERT_EQ(record.NextSerial(1000, serial), 0);
    EXPECT_EQ(serial, 1000u);
    ASSERT_EQ(record.NextSerial(1000, serial), 0);
    EXPECT_EQ(serial, 1001u);
  }
  ScreenedRecord record(dir / kScreenedRecordName, files);
  record.Load();
  ASSERT_EQ(record.NextSerial(500, serial), 0);
  EXPECT_EQ(serial, 1002u);
  ASSERT_EQ(record.NextSerial(5000, serial), 0);
  EXPECT_EQ(serial, 5000u);
}

// The callback answers whether a name is still there; here it knows 3.msg alone, so the line for
// 2.msg is dropped.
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
  record.Load();
  EXPECT_FALSE(record.WasScreened("2.msg", 1));
  EXPECT_TRUE(record.WasScreened("3.msg", 2));
  // A time of 1 lies far below the last serial, so 7001 can come only from the 7000 that outlived
  // the compacting.
  record.NextSerial(1, serial);
  EXPECT_EQ(serial, 7001u);
}

TEST(ScreenedRecordTest, UnreadableLinesAreSkippedAndCounted) {
  TempDir dir;
  dir.Write(kScreenedRecordName, "ListGate screened 1\n"  // the first line of every record
                                 "garbage\n"              // no fingerprint
                                 "2.msg z\n"              // a fingerprint that is no hex number
                                 "3.msg f\n");
  PosixFileSystem files;
  ScreenedRecord record(dir / kScreenedRecordName, files);
  // The count is of the two bad lines; the first line is not among them, and the good line after
  // them is still taken.
  EXPECT_EQ(record.Load(), 2);
  EXPECT_TRUE(record.WasScreened("3.msg", 0xF));
}

}  // namespace
}  // namespace listgate::msgarea
