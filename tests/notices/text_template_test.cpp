// ReturnText and ForwardText through the built module: the exact bytes of a
// notice whose explanation comes from the sysop's file, the fields and what
// stays as it stands, the limits, and files that are missing, overlong or
// full of fields.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/index_fixture.h"
#include "tests/support/test_host.h"
#include "tests/support/test_system.h"

namespace listgate::testing {
namespace {

const std::string kSeparator(78, '=');
const std::string kTrailer =
    std::string("\r================= e n d   o f   b o u n c e d   m e s s a g e ================\r\r") + '\0';

// The block a notice from a file ends with: the original From, To and Subj
// lines under a separator.
std::string HeaderBlock(const std::string& from, const std::string& to, const std::string& subject) {
  return "\r" + kSeparator + "\rFrom: " + from + "\r  To: " + to + "\rSubj: " + subject + "\r\r";
}

void SetField(char* field, std::size_t width, const std::string& value) {
  std::memset(field, 0, width);
  std::memcpy(field, value.data(), value.size());
}

// Nodes 2:240/5 and 2:240/6 are listed; 2:240/99 is not.
class TextTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5), Address(2, 240, 6)});
    host.Init();
    host.Config({"ListGate", "Nodelist", index});
  }

  // Screens a message from `orig` to `dest` and answers the explanation of
  // the notice it caused (empty when none was written).
  std::string Explanation(NodeAddress orig, NodeAddress dest) {
    Netmail message;
    message.header.orig = orig;
    message.header.dest = dest;
    SetField(message.header.from, 36, from);
    SetField(message.header.to, 36, to);
    SetField(message.header.subject, 72, subject);
    message.SetText("Hello\r");
    const std::size_t before = host.area().calls().size();
    host.Screen(message);
    const auto& calls = host.area().calls();
    if (calls.size() != before + 5) return "";
    EXPECT_EQ(calls[before + 1].totalLength, calls[before + 1].text.size() + std::strlen("Hello\r") + kTrailer.size());
    EXPECT_EQ(calls[before + 2].text, "Hello\r");
    EXPECT_EQ(calls[before + 3].text, kTrailer);
    return calls[before + 1].text;
  }
  std::string ReturnExplanation() { return Explanation(Address(2, 240, 5), Address(2, 240, 99)); }
  std::string ForwardExplanation() { return Explanation(Address(2, 240, 99), Address(2, 240, 5)); }

  TempDir dir;
  TestHost host;
  std::string index;
  std::string from = "Sender Name", to = "Recipient", subject = "About the meeting";
};

TEST_F(TextTemplates, ReturnNoticeBytesFromAFile) {
  host.Config({"ListGate", "SysopName", "Jo", "Doe"});
  const std::string file = dir.Write("return.txt",
                                     "Hello {from},\n"
                                     "\n"
                                     "your message to {to} ({toAddress}) about \"{subject}\"\n"
                                     "cannot go on: {toAddress} is not in {nodelists}.\n"
                                     "It came from {fromAddress} and goes back to you from {ourAddress}.\n"
                                     "\n"
                                     "{sysop}\n");
  EXPECT_EQ(host.Config({"ListGate", "ReturnText", file}), 0);
  EXPECT_TRUE(host.log().empty());
  EXPECT_EQ(ReturnExplanation(),
            "Hello Sender Name,\r"
            "\r"
            "your message to Recipient (2:240/99) about \"About the meeting\"\r"
            "cannot go on: 2:240/99 is not in " + index + ".\r"
            "It came from 2:240/5 and goes back to you from 2:240/1.\r"
            "\r"
            "Jo Doe\r" +
                HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)", "About the meeting"));
}

// ForwardText serves forward notices alone, ReturnText return notices alone.
TEST_F(TextTemplates, EachTextServesItsOwnNotice) {
  host.ourAddress = Address(2, 240, 1, 7);
  const std::string returnFile = dir.Write("return.txt", "Back to you.\n");
  const std::string forwardFile = dir.Write("forward.txt", "For {TO} from {FromAddress}, via {ourADDRESS}.\r\n");
  host.Config({"ListGate", "forwardtext", forwardFile});
  const std::string builtInReturn = ReturnExplanation();
  EXPECT_EQ(builtInReturn.rfind("The destination-address of your msg", 0), 0u) << builtInReturn;
  EXPECT_EQ(ForwardExplanation(), "For Recipient from 2:240/99, via 2:240/1.7.\r" +
                                      HeaderBlock("Sender Name (2:240/99.0)", "Recipient (2:240/5.0)",
                                                  "About the meeting"));
  host.Config({"ListGate", "RETURNTEXT", returnFile});
  EXPECT_EQ(ReturnExplanation(), "Back to you.\r" + HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                                                "About the meeting"));
  EXPECT_EQ(host.log().size(), 6u) << "lookup lines only";
}

// What is no field stays as it stands; line ends become CR; NUL bytes go.
TEST_F(TextTemplates, AnythingButAFieldIsTakenAsItStands) {
  struct Case {
    std::string file, text;
  };
  const Case cases[] = {
      {"{unknown} {from", "{unknown} {from\r"},
      {"{{from}} {}{ from }{from }", "{Sender Name} {}{ from }{from }\r"},
      {"{FROM}{From}{fRoM}", "Sender NameSender NameSender Name\r"},
      {"{subjects}{subject}}", "{subjects}About the meeting}\r"},
      {"{fromAddressX}{fromaddress}", "{fromAddressX}2:240/5\r"},
      {"a\r\nb\nc\rd\n\re\r\n", "a\rb\rc\rd\r\re\r"},
      {std::string("nul\0byte\n", 9), "nulbyte\r"},
      {"no line end at the end", "no line end at the end\r"},
      {"", ""},
      {"\x01PID: mine\n%s %n %%\n", "\x01PID: mine\r%s %n %%\r"},  // data, never a format
      {"{sysop}|{nodelists}", "|" + index + "\r"},  // no SysopName
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir.Write("return.txt", c.file);
    host.Config({"ListGate", "ReturnText", file});
    EXPECT_EQ(ReturnExplanation(), c.text + HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                                          "About the meeting"));
  }
}

// A file that cannot be read is named in the log, and the built-in text
// serves; so it does after a later line names such a file.
TEST_F(TextTemplates, AFileThatCannotBeReadLeavesTheBuiltInText) {
  const std::string builtIn = ReturnExplanation();
  const std::string readable = dir.Write("return.txt", "Mine.\n");
  for (const std::string& path : {dir.File("missing.txt"), dir.path(), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(host.Config({"ListGate", "ReturnText", readable}), 0);
    EXPECT_EQ(host.Config({"ListGate", "ReturnText", path}), 0);
    EXPECT_EQ(host.log().back(), AsLogged("!ReturnText file cannot be read, the built-in text is used: " + path));
    EXPECT_EQ(ReturnExplanation(), builtIn);
  }
  EXPECT_EQ(host.Config({"ListGate", "ForwardText"}), 0) << "no file named";
  EXPECT_EQ(host.log().back(), "!ForwardText file cannot be read, the built-in text is used: ");
}

// A FIFO named as the text held the run at its configuration for ever: its
// opening waits for a writer. Only a regular file is read. (Windows has no
// FIFO; and a skipped test there ended the 32-bit test program under Wine.)
#ifndef _WIN32
TEST_F(TextTemplates, AFifoNamedAsTheTextNeverHangsTheConfiguration) {
  const std::string fifo = dir.File("return.fifo");
  ASSERT_TRUE(MakeFifo(fifo));
  const std::string builtIn = ReturnExplanation();
  for (const char* keyword : {"ReturnText", "ForwardText"}) {
    EXPECT_EQ(host.Config({"ListGate", keyword, fifo}), 0);
    EXPECT_EQ(host.log().back(), AsLogged(std::string("!") + keyword + " file cannot be read, the built-in text is used: " + fifo));
  }
  EXPECT_EQ(ReturnExplanation(), builtIn);
}
#endif

// The file is read at configuration, once: changing or removing it later
// changes no notice.
TEST_F(TextTemplates, TheFileIsReadOnceAtConfiguration) {
  const std::string file = dir.Write("forward.txt", "First wording.\n");
  host.Config({"ListGate", "ForwardText", file});
  dir.Write("forward.txt", "Second wording.\n");
  const std::string block = HeaderBlock("Sender Name (2:240/99.0)", "Recipient (2:240/5.0)", "About the meeting");
  EXPECT_EQ(ForwardExplanation(), "First wording.\r" + block);
  std::filesystem::remove(file);
  EXPECT_EQ(ForwardExplanation(), "First wording.\r" + block);
}

// Longer than the room (4095 bytes less the longest header block, 299): cut
// after the last line that fits, and said so.
TEST_F(TextTemplates, AnOverlongFileIsCutAtALineEnd) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::string(49, static_cast<char>('a' + i % 26)) + "\r\n";
  const std::string file = dir.Write("return.txt", text);
  EXPECT_EQ(host.Config({"ListGate", "ReturnText", file}), 0);
  EXPECT_EQ(host.log(),
            std::vector<std::string>{AsLogged("!ReturnText file longer than 3796 bytes, cut at a line end: " + file)});
  std::string kept;
  for (int i = 0; i < 75; ++i) kept += std::string(49, static_cast<char>('a' + i % 26)) + "\r";  // 75 x 50 = 3750
  EXPECT_EQ(ReturnExplanation(), kept + HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                                    "About the meeting"));
}

// Past the read limit (16 KiB): the same, whatever follows.
TEST_F(TextTemplates, AFileLargerThanTheReadLimitIsCutAtALineEnd) {
  const std::string file = dir.Write("return.txt", "Short first line.\n" + std::string(40000, 'z') + "\n");
  EXPECT_EQ(host.Config({"ListGate", "ReturnText", file}), 0);
  EXPECT_EQ(host.log(),
            std::vector<std::string>{AsLogged("!ReturnText file longer than 3796 bytes, cut at a line end: " + file)});
  EXPECT_EQ(ReturnExplanation(), "Short first line.\r" + HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                                                      "About the meeting"));
}

// A first line longer than the room has no line end to be cut at: it is cut
// where the room ends, and the notice still closes its last line.
TEST_F(TextTemplates, AFirstLineLongerThanTheRoomIsCutWhereTheRoomEnds) {
  const std::string file = dir.Write("return.txt", std::string(5000, 'w'));
  host.Config({"ListGate", "ReturnText", file});
  EXPECT_EQ(host.log().back(), AsLogged("!ReturnText file longer than 3796 bytes, cut at a line end: " + file));
  EXPECT_EQ(ReturnExplanation(), std::string(3796, 'w') + "\r" +
                                     HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                                 "About the meeting"));
}

// Short, but its fields at their full widths would not fit: cut at the last
// line end at which they do, and said so. Here each "{subject}" line may
// fill 73 bytes: 52 lines fit in 3796.
TEST_F(TextTemplates, AFileFullOfFieldsIsCutAtALineEnd) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "{subject}\n";
  const std::string file = dir.Write("forward.txt", text);
  EXPECT_EQ(host.Config({"ListGate", "ForwardText", file}), 0);
  EXPECT_EQ(host.log(), std::vector<std::string>{
                            AsLogged("!ForwardText fields may fill more than 3796 bytes, cut at a line end: " + file)});
  subject = std::string(72, 's');
  std::string kept;
  for (int i = 0; i < 52; ++i) kept += subject + "\r";
  const std::string explanation = ForwardExplanation();
  EXPECT_EQ(explanation, kept + HeaderBlock("Sender Name (2:240/99.0)", "Recipient (2:240/5.0)", subject));
  EXPECT_LE(explanation.size(), 4095u);
}

// Every field at its full width, a text that fills the room to the byte and
// the longest addresses: exactly 4095 bytes, and no field read past its width.
TEST_F(TextTemplates, TheLongestExplanationIsFourThousandNinetyFiveBytes) {
  std::string text = "{from}|{to}|{subject}|{sysop}\n";
  const std::size_t fieldsFilled = 36 + 1 + 36 + 1 + 72 + 1 + 72 + 1;
  text += std::string(3796 - fieldsFilled, 'p');  // no line end at the end: one is added
  const std::string file = dir.Write("return.txt", text);
  host.Config({"ListGate", "SysopName", std::string(100, 'y')});
  host.Config({"ListGate", "ReturnText", file});
  EXPECT_TRUE(host.log().empty()) << host.log().front();
  // No NUL in the names and the subject: they are read within their widths.
  Netmail message;
  message.header.orig = Address(2, 240, 5);
  message.header.dest = Address(65535, 65535, 65535, 65535);
  std::memset(message.header.from, 'F', 36);
  std::memset(message.header.to, 'T', 36);
  std::memset(message.header.subject, 'S', 72);
  host.Screen(message);
  ASSERT_EQ(host.area().calls().size(), 5u);
  const std::string& explanation = host.area().calls()[1].text;
  const std::string expected = std::string(36, 'F') + "|" + std::string(36, 'T') + "|" + std::string(72, 'S') + "|" +
                               std::string(72, 'y') + "\r" + std::string(3796 - fieldsFilled, 'p') + "\r" +
                               HeaderBlock(std::string(36, 'F') + " (2:240/5.0)",
                                           std::string(36, 'T') + " (65535:65535/65535.65535)", std::string(72, 'S'));
  EXPECT_EQ(explanation, expected);
  EXPECT_EQ(explanation.size(), 4095u - (23 - std::strlen("2:240/5.0")));  // the sender's address is short
}

// {nodelists}: the index files as configured, those found missing at the
// start left out, joined with ", ".
TEST_F(TextTemplates, NodelistsNamesTheIndexFilesSearched) {
  const std::string second = WriteIndex(dir / "second.ndx", {Address(2, 240, 5)});
  host.Config({"ListGate", "Nodelist", dir.File("missing.ndx")});
  host.Config({"ListGate", "Nodelist", second});
  host.Config({"ListGate", "ReturnText", dir.Write("return.txt", "Searched: {nodelists}.\n")});
  EXPECT_EQ(ReturnExplanation(), "Searched: " + index + ", " + second + ".\r" +
                                     HeaderBlock("Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                                 "About the meeting"));
}

}  // namespace
}  // namespace listgate::testing
