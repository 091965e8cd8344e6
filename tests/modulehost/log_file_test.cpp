// Log lines: the mark first, the time, the program tag, the text as data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "modulehost/log_file.h"

namespace listgate::modulehost {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TZ", "UTC", 1); ::tzset(); }
};

constexpr std::time_t kWhen = 1765892979;  // 16 Dec 2025 13:49:39 UTC

TEST_F(LogFileTest, LinesAsSysopsExpectThem) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"@listed orig address 2:240/5", "@ 16 Dec 13:49:39 LGAT listed orig address 2:240/5\n"},
      {"!Unknown keyword: \"ListGate Foo\"\n", "! 16 Dec 13:49:39 LGAT Unknown keyword: \"ListGate Foo\"\n"},
      {"+done\r\n", "+ 16 Dec 13:49:39 LGAT done\n"},
      {"!%s%n%x", "! 16 Dec 13:49:39 LGAT %s%n%x\n"},
      {"!two\nlines", "! 16 Dec 13:49:39 LGAT two lines\n"},
      {"", "  16 Dec 13:49:39 LGAT \n"},
      {"\x01hidden mark", "  16 Dec 13:49:39 LGAT hidden mark\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogLine(c.line, kWhen), c.expected) << c.line;
}

TEST_F(LogFileTest, AppendsToWhatIsThere) {
  testing::TempDir dir;
  dir.Write("fido.log", "x\n");
  {
    LogFile log(dir / "fido.log");
    log.Write('+', "one");
    log.Write("@two");
  }
  const std::string text = dir.Read("fido.log");
  EXPECT_EQ(text.substr(0, 4), "x\n+ ");
  EXPECT_NE(text.find(" LGAT one\n@ "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 10), " LGAT two\n");
}

TEST_F(LogFileTest, ALogThatCannotBeOpenedIsAFault) {
  testing::TempDir dir;
  EXPECT_THROW(LogFile(dir / "no/such/dir.log"), std::runtime_error);
}

// A log on a full disk lost every line in silence, the summary included.
TEST_F(LogFileTest, LinesAFullDiskRefusesGoToStandardError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ::testing::internal::CaptureStderr();
  {
    LogFile log("/dev/full");
    log.Write('+', "first");
    log.Hold();
    log.Write('!', "second");
    log.Write('+', "third");
    log.Flush();
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("listgate: cannot write to the log /dev/full (No space left on device); its lines follow here\n",
                       0),
            0u)
      << said;
  EXPECT_EQ(said.find("cannot write", 20), std::string::npos) << "said once";
  for (const char* line : {" LGAT first\n", " LGAT second\n", " LGAT third\n"}) {
    EXPECT_NE(said.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace listgate::modulehost
