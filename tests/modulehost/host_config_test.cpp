// The Host configuration: FidoNet-style lines, and every fault reported as
// "file:line: reason" (exact strings).
#include <gtest/gtest.h>

#include <filesystem>

#include "fidonet/ascii.h"
#include "tests/support/temp_dir.h"
#include "modulehost/host_config.h"

namespace listgate::modulehost {
namespace {

using testing::TempDir;

// Writes small configuration files into temporary directories, runs ReadHostConfig over them and
// compares either the returned HostConfig or the exact text of the ConfigError it throws. In the
// fault tests an ADD_FAILURE follows the call, so a file that is wrongly accepted fails the test.
// The tests of the netmail kind first create a folder, a .jhr file or both, because the reader
// consults the disk as well as the line. The last test calls the word splitter and the name
// comparison directly, without a file.
TEST(HostConfigTest, ReadsHostKeywordsAndKeepsTheOtherLinesInOrder) {
  TempDir dir;
  const std::string path = dir.Write("listgate.cfg",
                                     "; a comment\r\n"
                                     "ADDRESS 2:240/1 ; our main address\r\n"
                                     "address 2:240/1.5\n"
                                     "  NetMail  \"/var/spool/fido/net mail\"\n"
                                     "\n"
                                     "log listgate.log\n"
                                     "ListGate Nodelist NODEX.ndx\n"
                                     "Module ./liblistgate.so\n"
                                     "LISTGATE SysopName \"Anna B. Sysop\" Junior\n");
  const HostConfig config = ReadHostConfig(path);
  // ASSERT rather than EXPECT, since the lines below index the vector and would read past its end
  // if an address were lost.
  ASSERT_EQ(config.addresses.size(), 2u);
  EXPECT_EQ(config.addresses[0].zone, 2);
  EXPECT_EQ(config.addresses[0].node, 1);
  EXPECT_EQ(config.addresses[1].point, 5);
  EXPECT_EQ(config.netmail, "/var/spool/fido/net mail");
  EXPECT_EQ(config.logFile, "listgate.log");
  EXPECT_EQ(config.modulePath, "./liblistgate.so");
  ASSERT_EQ(config.featureLines.size(), 2u);
  // The first word stays as typed: ListGate here, LISTGATE below, with no folding of case.
  EXPECT_EQ(config.featureLines[0].words, (std::vector<std::string>{"ListGate", "Nodelist", "NODEX.ndx"}));
  EXPECT_EQ(config.featureLines[0].line, 7);
  EXPECT_EQ(config.featureLines[0].file, path);
  EXPECT_EQ(config.featureLines[1].words,
            (std::vector<std::string>{"LISTGATE", "SysopName", "Anna B. Sysop", "Junior"}));
  EXPECT_EQ(config.featureLines[1].line, 9);
}

TEST(HostConfigTest, FaultsNameTheFileAndTheLine) {
  const std::string base = "Address 2:240/1\nNetmail netmail\nLog listgate.log\n";
  struct Case {
    std::string text;
    std::string reason;  // after "<path>"
  };
  // Address may repeat, Netmail may not, and its fault names both lines. An empty quoted value
  // counts as no value. The last three cases leave out a required keyword, which belongs to no
  // line, so their reason follows the path without a number.
  const Case cases[] = {
      {base + "Address 2:240\n", ":4: bad address \"2:240\", expected zone:net/node[.point]"},
      {base + "Address 0:240/1\n", ":4: bad address \"0:240/1\", expected zone:net/node[.point]"},
      {base + "Address 2:240/70000\n", ":4: bad address \"2:240/70000\", expected zone:net/node[.point]"},
      {base + "Address\n", ":4: Address needs a value"},
      {base + "Netmail other\n", ":4: Netmail given twice (first at line 2)"},
      {base + "Module a b\n", ":4: Module takes one value; put a value with blanks in double quotes"},
      {base + "Module \"\"\n", ":4: Module needs a value"},
      {base + "ListGate SysopName \"Anna\n", ":4: unterminated quote"},
      {"Netmail netmail\nLog x\n", ": no Address line"},
      {"Address 2:240/1\nLog x\n", ": no Netmail line"},
      {"Address 2:240/1\nNetmail netmail\n", ": no Log line"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.Write("listgate.cfg", c.text);
    try {
      ReadHostConfig(path);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ConfigError& error) {
      EXPECT_EQ(std::string(error.what()), path + c.reason);
    }
  }
}

// Netmail <path> [MSG|JAM]: the word decides, in any case; without it, a
// folder is a *.MSG area and a path with a .jhr beside it a JAM base.
TEST(HostConfigTest, TheNetmailKindComesFromTheWordOrFromTheDisk) {
  struct Case {
    const char* line;       // after "Netmail "
    NetmailKind kind;
  };
  // With nothing on disk the kind falls back to MSG, yet an explicit JAM is accepted. "both"
  // appears only with a word, because without one it is a fault.
  const Case cases[] = {
      {"folder", NetmailKind::kMsg},   {"folder MSG", NetmailKind::kMsg}, {"folder msg", NetmailKind::kMsg},
      {"base", NetmailKind::kJam},     {"base JAM", NetmailKind::kJam},   {"base Jam", NetmailKind::kJam},
      {"missing", NetmailKind::kMsg},  {"missing JAM", NetmailKind::kJam},
      {"both MSG", NetmailKind::kMsg}, {"both jam", NetmailKind::kJam},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_directory(dir / "both");
    // The .jhr files are empty, so the kind can rest only on their presence, not on their content.
    dir.Write("base.jhr", "");
    dir.Write("both.jhr", "");
    const std::string path =
        dir.Write("listgate.cfg", "Address 2:240/1\nLog x\nNetmail " + dir.path() + "/" + c.line + "\n");
    const HostConfig config = ReadHostConfig(path);
    EXPECT_EQ(config.netmailKind, c.kind) << c.line;
    // Expects the path without the kind word: "base JAM" gives "base". For "folder" find returns
    // npos, and substr then takes the whole string.
    EXPECT_EQ(config.netmail, dir.path() + "/" + std::string(c.line).substr(0, std::string(c.line).find(' ')))
        << c.line;
  }
}

TEST(HostConfigTest, ANetmailKindThePathContradictsIsAFault) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_directory(dir / "both");
  dir.Write("base.jhr", "");
  dir.Write("both.jhr", "");
  const std::string d = dir.path();
  struct Case {
    std::string line;
    std::string reason;  // after "<config>:3: "
  };
  // A second value that is neither MSG nor JAM gets its own reason, while a third value gets the
  // general one even when the second is valid.
  const Case cases[] = {
      {"Netmail " + d + "/folder JAM", d + "/folder is a folder of *.MSG files, not a JAM base (no " + d +
                                           "/folder.jhr)"},
      {"Netmail " + d + "/base MSG", d + "/base is a JAM base (" + d + "/base.jhr), not a folder of *.MSG files"},
      {"Netmail " + d + "/both", d + "/both is a folder and a JAM base (" + d + "/both.jhr); add MSG or JAM"},
      {"Netmail " + d + "/base Squish",
       "Netmail takes MSG or JAM after the path, not \"Squish\"; put a path with blanks in double quotes"},
      {"Netmail " + d + "/base JAM extra", "Netmail takes one value; put a value with blanks in double quotes"},
  };
  for (const Case& c : cases) {
    // The cases share one directory, and each writes the configuration anew under the same name.
    // Netmail comes third, hence ":3: " below.
    const std::string path = dir.Write("listgate.cfg", "Address 2:240/1\nLog x\n" + c.line + "\n");
    try {
      ReadHostConfig(path);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ConfigError& error) {
      EXPECT_EQ(std::string(error.what()), path + ":3: " + c.reason);
    }
  }
}

TEST(HostConfigTest, AMissingFileIsAFault) {
  TempDir dir;
  try {
    ReadHostConfig(dir / "none.cfg");
    ADD_FAILURE();
  } catch (const ConfigError& error) {
    // No line was read, so the reason has no line number; its tail is the system's text for
    // ENOENT.
    EXPECT_EQ(std::string(error.what()), dir / "none.cfg" + ": cannot open: No such file or directory");
  }
}

TEST(HostConfigTest, WordsAndQuotes) {
  // A semicolon outside quotes drops the rest of the line; inside quotes, as in the next check, it
  // is ordinary text.
  EXPECT_EQ(SplitConfigWords("  a\tb  ;c d"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitConfigWords("x \"semi;colon inside\" y"), (std::vector<std::string>{"x", "semi;colon inside", "y"}));
  // Quotes protect blanks but do not end a word: a, "b c" and d join into one.
  EXPECT_EQ(SplitConfigWords("a\"b c\"d"), (std::vector<std::string>{"ab cd"}));
  // The empty word is kept, which lets the reader tell an empty value from a missing one.
  EXPECT_EQ(SplitConfigWords("k \"\""), (std::vector<std::string>{"k", ""}));
  EXPECT_TRUE(SplitConfigWords("; only a comment").empty());
  EXPECT_TRUE(fidonet::EqualsIgnoringCase("NodeList", "nodelist"));
  // One letter more is a different name, so matching a prefix would not do.
  EXPECT_FALSE(fidonet::EqualsIgnoringCase("Nodelists", "nodelist"));
}

}  // namespace
}  // namespace listgate::modulehost
