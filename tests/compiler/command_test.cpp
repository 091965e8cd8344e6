// The listgate command run as a process: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace listgate {
namespace {

using testing::TempDir;

struct RunResult {
  int code;
  std::string output;  // stdout and stderr together
};

RunResult Listgate(const std::string& arguments) {
  const std::string command = std::string(LISTGATE_COMMAND) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  RunResult run{-1, {}};
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* const kList =
    "Zone,2,Europe,Here,Zone_Coord,49-1,9600\r\n"
    "Host,240,Net_240,Bonn,Host_Op,49-228-1,33600,CM\r\n"
    ",1,First_BBS,Bonn,Jo_Doe,49-228-2,9600\r\n"
    "not a line\r\n";

TEST(ListgateCommand, CompileWarnsPerLineThenLookupAndCheckAnswer) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  folder.Write("POINTS", "Boss,2:240/1\r\n,7,Pt,Bonn,Pt_Op,-Unpublished-,300\r\n");
  const RunResult compile = Listgate("compile -o " + folder.path() + " " + folder / "NODELIST.*" + " --points " + folder / "POINTS");
  EXPECT_EQ(compile.code, 0) << compile.output;
  EXPECT_TRUE(Has(compile.output, folder / "NODELIST.184:4: fewer than 7 fields\n")) << compile.output;
  EXPECT_TRUE(Has(compile.output, "3 nodes, 1 points")) << compile.output;

  const RunResult lookup = Listgate("lookup --index " + folder / "NODEX.ndx" + " 2:240/1.7 2:240/1.8");
  EXPECT_EQ(lookup.code, 0) << lookup.output;
  EXPECT_TRUE(Has(lookup.output, "2:240/1.7\n  " + folder / "NODEX.ndx" + ": node listed, point listed\n"
                                  "      ,1,First_BBS,Bonn,Jo_Doe,49-228-2,9600\n"
                                  "      ,7,Pt,Bonn,Pt_Op,-Unpublished-,300\n"
                                  "  screening: node listed, point listed\n"))
      << lookup.output;
  EXPECT_TRUE(Has(lookup.output, "  screening: node listed, point UNLISTED\n")) << lookup.output;

  const RunResult unlisted = Listgate("lookup --index " + folder / "NODEX.ndx" + " 2:240/2");
  EXPECT_EQ(unlisted.code, 1);
  EXPECT_TRUE(Has(unlisted.output, "screening: node UNLISTED")) << unlisted.output;

  const RunResult check = Listgate("check " + folder / "NODEX.ndx");
  EXPECT_EQ(check.code, 0) << check.output;
  EXPECT_EQ(check.output, folder / "NODEX.ndx" + ": good: 1 levels, 1 blocks (1 leaves), 4 keys in leaves, 0 in branch nodes\n");
}

TEST(ListgateCommand, LookupReadsTheIndexesOfTheHostConfiguration) {
  TempDir folder, other;
  folder.Write("NODELIST.184", kList);
  other.Write("OTHER.LST", "Zone,3,Elsewhere,There,Zone_Coord,61-1,9600\r\n");
  ASSERT_EQ(Listgate("compile -q -o " + folder.path() + " " + folder / "NODELIST.184").code, 0);
  ASSERT_EQ(Listgate("compile -q -o " + other.path() + " " + other / "OTHER.LST").code, 0);
  folder.Write("host.cfg", "Address 2:240/1\nNetmail " + folder.path() + "\nLog " + folder / "log" +
                               "\nlistgate NODELIST " + other / "NODEX.ndx" + "\nListGate Nodelist " +
                               folder / "NODEX.ndx" + "\n");
  const RunResult lookup = Listgate("lookup --config " + folder / "host.cfg" + " 2:240/1");
  EXPECT_EQ(lookup.code, 0) << lookup.output;
  EXPECT_TRUE(Has(lookup.output, other / "NODEX.ndx: node not listed\n")) << lookup.output;
  EXPECT_TRUE(Has(lookup.output, folder / "NODEX.ndx: node listed\n")) << lookup.output;
}

// Found by review: an index that could not be read answered "node not
// listed", as if the file had been searched.
TEST(ListgateCommand, LookupOnAnIndexThatCannotBeSearchedIsAnError) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate("compile -q -o " + folder.path() + " " + folder / "NODELIST.184").code, 0);
  std::string pastEnd = folder.Read("NODEX.ndx");
  pastEnd[2] = 7;  // the root block
  folder.Write("PASTEND.ndx", pastEnd);
  folder.Write("SHORT.ndx", std::string(100, '\0'));
  folder.Write("EMPTY.ndx", "");
  const struct {
    std::string index, reason;
  } cases[] = {
      {"GONE.ndx", "missing"},
      {".", "not a regular file"},
      {"EMPTY.ndx", "empty"},
      {"SHORT.ndx", "shorter than one 512-byte block (100 bytes)"},
      {"PASTEND.ndx", "root block 7 lies past the end (2 blocks)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const RunResult lookup = Listgate("lookup --index " + folder / "NODEX.ndx," + folder / c.index + " 2:240/1");
    EXPECT_EQ(lookup.code, 2);
    EXPECT_EQ(lookup.output, "listgate lookup: " + folder / c.index + ": " + c.reason + "\n");
  }
  EXPECT_EQ(Listgate("lookup --index " + folder / "NODEX.ndx" + " 2:240/1").code, 0);
}

TEST(ListgateCommand, ErrorExits) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate("compile -q -o " + folder.path() + " " + folder / "NODELIST.184").code, 0);
  const std::string index = folder.Read("NODEX.ndx");

  const RunResult missing = Listgate("compile -o " + folder.path() + " " + folder / "NODELIST.184 " + folder / "GONE");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.output, "listgate compile: " + folder / "GONE: cannot read: No such file or directory\n");
  EXPECT_EQ(folder.Read("NODEX.ndx"), index);

  EXPECT_NE(Listgate("compile --down maybe " + folder / "NODELIST.184").code, 0);
  EXPECT_EQ(Listgate("lookup --index " + folder / "NODEX.ndx" + " 2:240").code, 2);
  EXPECT_EQ(Listgate("lookup 2:240/1").code, 2);
  EXPECT_EQ(Listgate("check " + folder / "nothing.ndx").code, 2);

  std::string damaged = index;
  damaged[24] = static_cast<char>(damaged[24] ^ 1);  // the parity
  folder.Write("DAMAGED.ndx", damaged);
  const RunResult check = Listgate("check " + folder / "DAMAGED.ndx");
  EXPECT_EQ(check.code, 1);
  EXPECT_TRUE(Has(check.output, folder / "DAMAGED.ndx: block 0: parity")) << check.output;
  EXPECT_TRUE(Has(check.output, ": DAMAGED: ")) << check.output;
}

TEST(ListgateCommand, ADamagedHostSkipsItsNetAndStrictWritesNothing) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate("compile -q -o " + folder.path() + " " + folder / "NODELIST.184").code, 0);
  const std::string index = folder.Read("NODEX.ndx");
  folder.Write("DAMAGED.LST", std::string(kList) + "Host,250,Net_250\r\n,7,N,C,S,P,300\r\n;c\r\n,8,N,C,S,P,300\r\n");

  const RunResult strict = Listgate("compile --strict -o " + folder.path() + " " + folder / "DAMAGED.LST");
  EXPECT_EQ(strict.code, 1) << strict.output;
  EXPECT_EQ(strict.output, folder / "DAMAGED.LST:4: fewer than 7 fields\n" +
                               folder / "DAMAGED.LST:5: fewer than 7 fields; its 2 lines up to the end of the list skipped\n"
                               "listgate compile: 4 lines skipped (--strict): no index written (" + folder.path() +
                               " untouched)\n");
  EXPECT_EQ(folder.Read("NODEX.ndx"), index);

  const RunResult lenient = Listgate("compile -o " + folder.path() + " " + folder / "DAMAGED.LST");
  EXPECT_EQ(lenient.code, 0) << lenient.output;
  EXPECT_TRUE(Has(lenient.output, "3 nodes, 0 points (4 lines skipped, 2 of them below a damaged line, ")) << lenient.output;
  EXPECT_EQ(Listgate("lookup --index " + folder / "NODEX.ndx" + " 2:240/7").code, 1);  // not filed in net 240
}

TEST(ListgateCommand, HelpNamesTheChoicesAndTheirDefaults) {
  const RunResult help = Listgate("compile --help");
  EXPECT_EQ(help.code, 0);
  for (const char* choice : {"--down", "--orphan-points", "--duplicates", "--zone", "--points", "-o,--output", "--strict"}) {
    EXPECT_TRUE(Has(help.output, choice)) << choice;
  }
}

}  // namespace
}  // namespace listgate
