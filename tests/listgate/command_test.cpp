// The listgate command as a process: exit codes, faults on standard error,
// the module found beside the program, the dry-run table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

#include "tests/support/run_process.h"
#include "tests/support/screen_fixture.h"

namespace listgate::testing {
namespace {

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ConfigText(const ScreenFixture& area, const std::string& extra = "") {
  return "; test configuration\nAddress 2:240/1\nNetmail " + area.netmail() + "\nLog " + area.path("listgate.log") +
         "\nListGate Nodelist " + area.path("NODEX.ndx") + "\n" + extra;
}

TEST(CommandTest, ScreensWithTheModuleFoundBesideTheProgram) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  WriteText(area.path("listgate.cfg"), ConfigText(area));
  // --verbose shows everything: the module's banner (its CR LF made LF) and the summary.
  const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen --verbose");  // listgate.cfg by default
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "ListGate v0.9a - nodelist screening for netmail\n")
      << result.out;
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_NE(result.out.find("listgate screen: 5 screened, 2 notices, 0 deleted, 3 rewritten, 0 screened before, "
                            "0 damaged, 0 failed\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(area.Log().find("+ "), std::string::npos);
}

// Found with cron: the banner, with DOS line ends, on every run, so cron mailed
// the sysop every quarter of an hour. A run that needs nothing of the sysop
// prints nothing; the banner goes into the log as a line of the least mark.
TEST(CommandTest, ARunThatNeedsNothingOfTheSysopPrintsNothing) {
  ScreenFixture area;
  area.PutOnePerOutcome();  // notices, a readdressing, both ends unlisted: routine
  WriteText(area.path("listgate.cfg"), ConfigText(area));
  const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const std::string log = area.Log();
  EXPECT_NE(log.find(" LGAT ListGate v0.9a - nodelist screening for netmail\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\r'), std::string::npos);
  // grep '^!' shows what needs the sysop: here nothing.
  EXPECT_EQ(log.find("\n!"), std::string::npos) << log;
  EXPECT_NE(log.find("\n+ "), std::string::npos);
  EXPECT_NE(log.find(" LGAT Remapped: 1 Bounced: 2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n* "), std::string::npos);
}

// What needs the sysop is printed, from cron too: the log's "!" lines, on
// standard error.
TEST(CommandTest, ARunPrintsWhatNeedsTheSysop) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  WriteText(area.message("9.msg"), std::string(100, 'x'));  // no message
  WriteText(area.path("listgate.cfg"), ConfigText(area, "ListGate MaxAge 30\n"));
  const std::string index = area.path("NODEX.ndx");
  ASSERT_EQ(std::system(("touch -d '45 days ago' '" + index + "'").c_str()), 0);
  const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen");
  EXPECT_EQ(result.out, "");
  std::size_t lines = 0;
  for (std::size_t at = 0; at < result.err.size(); at = result.err.find('\n', at) + 1) {
    ++lines;
    EXPECT_EQ(result.err[at], '!') << result.err;
    EXPECT_NE(area.Log().find(result.err.substr(at, result.err.find('\n', at) + 1 - at)), std::string::npos)
        << "not a line of the log: " << result.err;
  }
  EXPECT_EQ(lines, 2u) << result.err;
  EXPECT_NE(result.err.find(" LGAT 9.msg: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(" is 45 days old (MaxAge 30): screening suspended\n"), std::string::npos) << result.err;
}

// Found on a first day: "(its log line says why)" on the terminal, and the log
// elsewhere. The module's reason is printed with the line it refuses.
TEST(CommandTest, ALineTheModuleRefusesIsPrintedWithItsReason) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  WriteText(area.path("listgate.cfg"), ConfigText(area, "ListGate MaxAge 0\n"));
  const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "listgate.cfg:6: the module does not take \"ListGate MaxAge 0\": Bad MaxAge value \"0\": "
                        "whole days from 1 to 3650 expected\n");
}

TEST(CommandTest, DryRunPrintsTheTableAndChangesNothing) {
  ScreenFixture area;
  area.PutOnePerOutcome();
  WriteText(area.path("my.cfg"), ConfigText(area));
  const auto before = DirectoryContents(area.netmail());
  const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen --config my.cfg --dry-run");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(DirectoryContents(area.netmail()), before);
  EXPECT_NE(result.out.find("Msg    From            Orig      To             Dest      Would\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("3.msg  Carl 2:240/5.3  listed    Dora 2:999/4   UNLISTED  return notice; mark "
                            "Sent+Orphan\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("(dry run: nothing changed)"), std::string::npos);
}

TEST(CommandTest, FaultsStopTheRunBeforeAnythingIsTouched) {
  struct Case {
    std::string config;     // text of listgate.cfg, or empty for none
    std::string arguments;
    std::string error;      // standard error, with "<cfg>" for the file's path
  };
  ScreenFixture names;  // for the paths in the texts below
  const Case cases[] = {
      // No listgate.cfg here: the system's configuration, which the package installs.
      {"", "", LISTGATE_SYSTEM_CONFIG ": cannot open: No such file or directory\n"},
      {"Address 2:240\n", "", "listgate.cfg:1: bad address \"2:240\", expected zone:net/node[.point]\n"},
      {"Address 2:240/1\nLog x.log\n", "", "listgate.cfg: no Netmail line\n"},
      {"*", "", "listgate.cfg:6: unknown keyword \"Areafix\"\n"},
      {"*", "--module /nonexistent/lib.so", "cannot load the module /nonexistent/lib.so: "},
  };
  for (const Case& c : cases) {
    ScreenFixture area;
    area.PutOnePerOutcome();
    if (c.config == "*") {
      WriteText(area.path("listgate.cfg"), ConfigText(area, "Areafix on\n"));
    } else if (!c.config.empty()) {
      WriteText(area.path("listgate.cfg"), c.config);
    }
    const auto before = DirectoryContents(area.netmail());
    const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen " + c.arguments);
    EXPECT_EQ(result.exitCode, 1) << c.error;
    EXPECT_EQ(result.err.substr(0, c.error.size()), c.error);
    EXPECT_EQ(DirectoryContents(area.netmail()), before) << c.error;
    if (c.config == "*" && c.arguments.empty()) {  // once the log is known, the fault is logged too
      EXPECT_NE(area.Log().find(" LGAT listgate.cfg:6: unknown keyword \"Areafix\"\n"), std::string::npos);
    }
  }
}

TEST(CommandTest, HelpDocumentsEveryKeyword) {
  ScreenFixture area;
  const ProcessResult result = RunIn(area.path(""), CommandPath() + " screen --help");
  EXPECT_EQ(result.exitCode, 0);
  for (const char* keyword : {"Address", "Netmail", "Log", "Module", "Nodelist", "Kill", "KillSent", "Quiet",
                              "SysopName", "--dry-run", "--config", "--module"}) {
    EXPECT_NE(result.out.find(keyword), std::string::npos) << keyword;
  }
}

// Each help ends by naming the manual page to read.
TEST(CommandTest, HelpEndsWithTheManualPage) {
  ScreenFixture area;
  for (const auto& [arguments, page] : {std::pair{"--help", "See listgate(1)"},
                                        {"screen --help", "See listgate-screen(1)"},
                                        {"compile --help", "See listgate-compile(1)."},
                                        {"lookup --help", "See listgate-lookup(1)."},
                                        {"check --help", "See listgate-check(1)."},
                                        {"update --help", "See listgate-update(1)."}}) {
    const ProcessResult result = RunIn(area.path(""), CommandPath() + " " + arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments;
    const std::size_t at = result.out.rfind(page);
    ASSERT_NE(at, std::string::npos) << arguments << ":\n" << result.out;
    EXPECT_EQ(result.out.find('\n', at), result.out.size() - 1) << arguments << ": not the last line";
  }
}

// What every packaged tool answers: its version and licence in one line, the
// usage and status 2 without a subcommand, status 2 for a command line it
// cannot understand.
TEST(CommandTest, VersionUsageAndCommandLinesItCannotUnderstand) {
  ScreenFixture area;
  const ProcessResult version = RunIn(area.path(""), CommandPath() + " --version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "listgate " LISTGATE_VERSION " - MIT licence\n");
  const ProcessResult bare = RunIn(area.path(""), CommandPath());
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.err.rfind("ListGate: nodelist screening for FidoNet netmail\nUsage: listgate", 0), 0u) << bare.err;
  for (const char* arguments : {"screen --no-such-option", "lookup --config /no/such/file 2:240/1", "frobnicate",
                                "compile --down maybe NODELIST"}) {
    EXPECT_EQ(RunIn(area.path(""), CommandPath() + " " + arguments).exitCode, 2) << arguments;
  }
}

}  // namespace
}  // namespace listgate::testing
