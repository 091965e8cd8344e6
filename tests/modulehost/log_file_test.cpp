// Log lines: the mark first, the time, the program tag, the text as data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "modulehost/log_file.h"
#include "modulehost/module_log.h"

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

// "grep '^!'" shows what needs the sysop: the module's routine lines (its
// counts at the end of every run, a readdressing, the per-address lines) get
// the marks of routine in our log; its errors keep their "!".
TEST_F(LogFileTest, TheModulesRoutineLinesAreNotMarkedForTheSysop) {
  struct Case {
    const char* moduleLine;
    const char* hostLine;
  };
  const Case cases[] = {
      {"!Remapped: 1 Bounced: 2", "+Remapped: 1 Bounced: 2"},
      {"!Remapped crash mail from 2:250/3.9 to 2:250/3", "*Remapped crash mail from 2:250/3.9 to 2:250/3"},
      {"@listed orig address 2:240/5", ":listed orig address 2:240/5"},
      {"@UNLISTED dest address 2:999/4", ":UNLISTED dest address 2:999/4"},
      {"@exempt orig address 2:998/1.3", ":exempt orig address 2:998/1.3"},
      {"!Bad MaxAge value \"0\": whole days from 1 to 3650 expected",
       "!Bad MaxAge value \"0\": whole days from 1 to 3650 expected"},
      {"!Nodelist index NODEX.ndx is 45 days old (MaxAge 30): screening suspended",
       "!Nodelist index NODEX.ndx is 45 days old (MaxAge 30): screening suspended"},
      {"!Remapped", "!Remapped"},  // not the module's count line
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostLine(c.moduleLine), c.hostLine) << c.moduleLine;
}

TEST_F(LogFileTest, KeepsTheLinesForTheSysopToShowThemAtTheEnd) {
  testing::TempDir dir;
  LogFile log(dir / "fido.log");
  log.Write('+', "begin");
  log.Write('!', "9.msg: shorter than a message header (100 bytes); left as it is");
  log.Hold();
  log.Write("!held too");
  log.Write('*', "3.msg: recipient unlisted");
  ASSERT_EQ(log.Alerts().size(), 2u);
  EXPECT_NE(log.Alerts()[0].find(" LGAT 9.msg: shorter than a message header (100 bytes); left as it is\n"), std::string::npos);
  EXPECT_EQ(log.Alerts()[0].front(), '!');
  EXPECT_NE(log.Alerts()[1].find(" LGAT held too\n"), std::string::npos);
}

// Found on a first day: "sudo listgate screen" once, and every run of the mail
// user after it stopped with exit status 1, the log being root's.
TEST_F(LogFileTest, ALogThatRootCreatesBelongsToItsFoldersOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can create a file for another user";
  testing::TempDir dir;
  const std::string folder = dir / "log";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.c_str(), 64000, 64001), 0);
  { LogFile log(folder + "/listgate.log"); }
  struct stat created{};
  ASSERT_EQ(::stat((folder + "/listgate.log").c_str(), &created), 0);
  EXPECT_EQ(created.st_uid, 64000u);
  EXPECT_EQ(created.st_gid, 64001u);

  // A log that is there already keeps its owner.
  dir.Write("log/other.log", "x\n");
  const std::string other = folder + "/other.log";
  ASSERT_EQ(::chown(other.c_str(), 123, 456), 0);
  { LogFile log(other); }
  ASSERT_EQ(::stat(other.c_str(), &created), 0);
  EXPECT_EQ(created.st_uid, 123u);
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
