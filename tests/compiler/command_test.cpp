// The listgate command run as a process: exit codes and what it prints on
// standard output and on standard error.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {
namespace {

// Runs the built listgate with the arguments, in the folder.
ProcessResult Listgate(const TempDir& folder, const std::string& arguments) {
  // The arguments go on as one string, so callers write the separating spaces themselves; in their
  // expressions "/" binds tighter than "+", so each path is built before the joining.
  return RunIn(folder.path(), CommandPath() + " " + arguments);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Three good entries, 2:2/0, 2:240/0 and 2:240/1, and a fourth line with too few fields. A compile
// skips that line, which without --strict is only a warning and leaves the exit code at 0.
const char* const kList =
    "Zone,2,Europe,Here,Zone_Coord,49-1,9600\r\n"
    "Host,240,Net_240,Bonn,Host_Op,49-228-1,33600,CM\r\n"
    ",1,First_BBS,Bonn,Jo_Doe,49-228-2,9600\r\n"
    "not a line\r\n";

TEST(ListgateCommand, CompileWarnsPerLineThenLookupAndCheckAnswer) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  // The Boss line gives the point below it its address, so this adds 2:240/1.7 under the node from
  // kList.
  folder.Write("POINTS", "Boss,2:240/1\r\n,7,Pt,Bonn,Pt_Op,-Unpublished-,300\r\n");
  const ProcessResult compile =
      Listgate(folder, "compile -o " + folder.path() + " " + folder / "NODELIST.*" + " --points " + folder / "POINTS");
  EXPECT_EQ(compile.exitCode, 0) << compile.err;
  EXPECT_EQ(compile.err, folder / "NODELIST.184:4: fewer than 7 fields\n");
  EXPECT_TRUE(Has(compile.out, "3 nodes, 1 points")) << compile.out;

  // Node 2:240/1 is listed for both addresses and only point 8 is not, which still gives 0; the
  // unlisted node 2:240/2 below gives 1.
  const ProcessResult lookup = Listgate(folder, "lookup --index " + folder / "NODEX.ndx" + " 2:240/1.7 2:240/1.8");
  EXPECT_EQ(lookup.exitCode, 0) << lookup.err;
  EXPECT_TRUE(Has(lookup.out, "2:240/1.7\n  " + folder / "NODEX.ndx" + ": node listed, point listed\n"
                               "      ,1,First_BBS,Bonn,Jo_Doe,49-228-2,9600\n"
                               "      ,7,Pt,Bonn,Pt_Op,-Unpublished-,300\n"
                               "  screening: node listed, point listed\n"))
      << lookup.out;
  EXPECT_TRUE(Has(lookup.out, "  screening: node listed, point UNLISTED\n")) << lookup.out;
  EXPECT_EQ(lookup.err, "");

  const ProcessResult unlisted = Listgate(folder, "lookup --index " + folder / "NODEX.ndx" + " 2:240/2");
  EXPECT_EQ(unlisted.exitCode, 1);
  EXPECT_TRUE(Has(unlisted.out, "screening: node UNLISTED")) << unlisted.out;

  const ProcessResult check = Listgate(folder, "check " + folder / "NODEX.ndx");
  EXPECT_EQ(check.exitCode, 0) << check.err;
  // The 4 keys are the 3 nodes and 1 point compiled above. They fit in one leaf that is also the
  // root, hence 1 level and no branch keys.
  EXPECT_EQ(check.out,
            folder / "NODEX.ndx" + ": good: 1 levels, 1 blocks (1 leaves), 4 keys in leaves, 0 in branch nodes\n");
  EXPECT_EQ(check.err, "");
}

TEST(ListgateCommand, LookupReadsTheIndexesOfTheHostConfiguration) {
  TempDir folder, other;
  folder.Write("NODELIST.184", kList);
  // This list holds only 3:3/0, so its index must answer that 2:240/1 is not listed. It gets its
  // own folder because both compiles write a NODEX.ndx.
  other.Write("OTHER.LST", "Zone,3,Elsewhere,There,Zone_Coord,61-1,9600\r\n");
  ASSERT_EQ(Listgate(folder, "compile -q -o " + folder.path() + " " + folder / "NODELIST.184").exitCode, 0);
  ASSERT_EQ(Listgate(other, "compile -q -o " + other.path() + " " + other / "OTHER.LST").exitCode, 0);
  // The two index lines spell their keywords in different case, and both must be read. The index
  // without the node comes first, so the lookup must not stop there.
  folder.Write("host.cfg", "Address 2:240/1\nNetmail " + folder.path() + "\nLog " + folder / "log" +
                               "\nlistgate NODELIST " + other / "NODEX.ndx" + "\nListGate Nodelist " +
                               folder / "NODEX.ndx" + "\n");
  const ProcessResult lookup = Listgate(folder, "lookup --config " + folder / "host.cfg" + " 2:240/1");
  EXPECT_EQ(lookup.exitCode, 0) << lookup.err;
  EXPECT_TRUE(Has(lookup.out, other / "NODEX.ndx: node not listed\n")) << lookup.out;
  EXPECT_TRUE(Has(lookup.out, folder / "NODEX.ndx: node listed\n")) << lookup.out;
}

TEST(ListgateCommand, LookupReadsAConfigurationThatNamesAJamBase) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate(folder, "compile -q -o " + folder.path() + " " + folder / "NODELIST.184").exitCode, 0);
  // Only netmail.jhr exists; there is no file or folder called netmail, which is the name the
  // configuration gives.
  folder.Write("netmail.jhr", "");
  // The kind after the base name may be left out, and its case does not matter.
  for (const char* kind : {"", " JAM", " jam"}) {
    SCOPED_TRACE(kind);
    folder.Write("host.cfg", "Address 2:240/1\nNetmail " + folder / "netmail" + kind + "\nLog " + folder / "log" +
                                 "\nListGate Nodelist " + folder / "NODEX.ndx" + "\n");
    const ProcessResult lookup = Listgate(folder, "lookup --config " + folder / "host.cfg" + " 2:240/1");
    EXPECT_EQ(lookup.exitCode, 0) << lookup.err;
    EXPECT_TRUE(Has(lookup.out, folder / "NODEX.ndx: node listed\n")) << lookup.out;
  }
}

// Found by review: an index that could not be read answered "node not
// listed", as if the file had been searched.
TEST(ListgateCommand, LookupOnAnIndexThatCannotBeSearchedIsAnError) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate(folder, "compile -q -o " + folder.path() + " " + folder / "NODELIST.184").exitCode, 0);
  std::string pastEnd = folder.Read("NODEX.ndx");
  // Only the root number changes; the file keeps its 2 blocks of 512 bytes, so block 7 would start
  // at byte 3584, past the end at 1024.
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
    // The comma joins two indexes, and the good first one lists 2:240/1. The exit code must still
    // be 2, so a hit in one index does not hide that another went unsearched.
    const ProcessResult lookup =
        Listgate(folder, "lookup --index " + folder / "NODEX.ndx," + folder / c.index + " 2:240/1");
    EXPECT_EQ(lookup.exitCode, 2);
    EXPECT_EQ(lookup.err, "listgate lookup: " + folder / c.index + ": " + c.reason + "\n");
  }
  EXPECT_EQ(Listgate(folder, "lookup --index " + folder / "NODEX.ndx" + " 2:240/1").exitCode, 0);
}

// A failed compile (1) leaves the earlier index; a bad command line or a
// missing index file is a usage error (2); a damaged index is reported (1).
TEST(ListgateCommand, ErrorsExitWithOneOrTwoAndSayWhatWentWrong) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate(folder, "compile -q -o " + folder.path() + " " + folder / "NODELIST.184").exitCode, 0);
  const std::string index = folder.Read("NODEX.ndx");

  const ProcessResult missing =
      Listgate(folder, "compile -o " + folder.path() + " " + folder / "NODELIST.184 " + folder / "GONE");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "listgate compile: " + folder / "GONE: cannot read: No such file or directory\n");
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(folder.Read("NODEX.ndx"), index);

  EXPECT_NE(Listgate(folder, "compile --down maybe " + folder / "NODELIST.184").exitCode, 0);
  EXPECT_EQ(Listgate(folder, "lookup --index " + folder / "NODEX.ndx" + " 2:240").exitCode, 2);
  EXPECT_EQ(Listgate(folder, "lookup 2:240/1").exitCode, 2);
  EXPECT_EQ(Listgate(folder, "check " + folder / "nothing.ndx").exitCode, 2);

  std::string damaged = index;
  // Flipping a bit changes the byte whatever it held; assigning a fixed value might leave the
  // index undamaged.
  damaged[24] = static_cast<char>(damaged[24] ^ 1);  // the parity
  folder.Write("DAMAGED.ndx", damaged);
  const ProcessResult check = Listgate(folder, "check " + folder / "DAMAGED.ndx");
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_TRUE(Has(check.out, folder / "DAMAGED.ndx: block 0: parity")) << check.out;
  EXPECT_TRUE(Has(check.out, ": DAMAGED: ")) << check.out;
}

TEST(ListgateCommand, ADamagedHostSkipsItsNetAndStrictWritesNothing) {
  TempDir folder;
  folder.Write("NODELIST.184", kList);
  ASSERT_EQ(Listgate(folder, "compile -q -o " + folder.path() + " " + folder / "NODELIST.184").exitCode, 0);
  const std::string index = folder.Read("NODEX.ndx");
  folder.Write("DAMAGED.LST", std::string(kList) + "Host,250,Net_250\r\n,7,N,C,S,P,300\r\n;c\r\n,8,N,C,S,P,300\r\n");

  const ProcessResult strict = Listgate(folder, "compile --strict -o " + folder.path() + " " + folder / "DAMAGED.LST");
  EXPECT_EQ(strict.exitCode, 1) << strict.err;
  EXPECT_EQ(strict.err, folder / "DAMAGED.LST:4: fewer than 7 fields\n" +
                            folder / "DAMAGED.LST:5: fewer than 7 fields; its 2 lines up to the end of the list skipped\n"
                            "listgate compile: 4 lines skipped (--strict): no index written (" + folder.path() +
                            " untouched)\n");
  EXPECT_EQ(folder.Read("NODEX.ndx"), index);

  const ProcessResult lenient = Listgate(folder, "compile -o " + folder.path() + " " + folder / "DAMAGED.LST");
  EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
  EXPECT_TRUE(Has(lenient.out, "3 nodes, 0 points (4 lines skipped, 2 of them below a damaged line, ")) << lenient.out;
  EXPECT_EQ(Listgate(folder, "lookup --index " + folder / "NODEX.ndx" + " 2:240/7").exitCode, 1);  // not filed in net 240
}

TEST(ListgateCommand, HelpNamesTheChoicesAndTheirDefaults) {
  TempDir folder;
  const ProcessResult help = Listgate(folder, "compile --help");
  EXPECT_EQ(help.exitCode, 0);
  // Each entry must appear letter for letter, so a changed default or choice fails here even if
  // the option still works.
  for (const char* option : {"-o,--output TEXT:DIR=.", "--points TEXT", "--zone UINT", "--down TEXT:{list,omit}=list",
                             "--orphan-points TEXT:{drop,keep}=drop", "--duplicates TEXT:{first,last}=first",
                             "--strict"}) {
    EXPECT_TRUE(Has(help.out, option)) << option << "\n" << help.out;
  }
}

}  // namespace
}  // namespace listgate::testing
