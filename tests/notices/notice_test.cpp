// Return and forward notices through the built module: the exact bytes the
// Host receives, the switches, the text conversion and the bounded fields.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "tests/support/index_fixture.h"
#include "tests/support/record_values.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

// Drives the built module through a TestHost and compares what it writes to the Host's message
// area with texts and headers composed here. A test fills a Netmail, passes it to Screen and then
// reads the recorded area calls: open, explanation with header, original text, trailer, close. A
// listed sender writing to an unlisted node gets a return notice; an unlisted sender writing to a
// listed node causes a forward notice to the recipient. The nodelist has to be configured before
// Screen, and the fixture does this in SetUp, while tests that need a host per case repeat those
// steps themselves.
const std::string kSeparator(78, '=');
// The NUL is appended separately because a std::string built from a literal stops at the first
// NUL. It counts in size(), so the length checks below include it.
const std::string kTrailer =
    std::string("\r================= e n d   o f   b o u n c e d   m e s s a g e ================\r\r") + '\0';

// Ends each line with a CR, the last one too, so an empty string gives a blank line.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  return text;
}

// The caller passes the signature and both names complete with their addresses, as in "Sender Name
// (2:240/5.0)". Nothing is converted or shortened here, so a test has to pass the text as the
// notice should show it.
std::string ReturnExplanation(const std::string& signature, const std::string& from, const std::string& to,
                              const std::string& subject) {
  return Lines({"The destination-address of your msg    | Die Zieladresse Deiner Message",
                "is not listed in the current nodelists | ist nicht in den aktuellen Nodelisten",
                "of my system.                          | meines Systems enthalten.", "",
                "Therefore I must return this message   | Daher erhaeltst Du die Nachricht",
                "to you.                                | zurueck.", "", signature, "", kSeparator,
                "Orignal message header:                | Original Nachrichtenkopf:", "", "From: " + from,
                "  To: " + to, "Subj: " + subject, ""});
}

// Shares its last lines, from the signature down, with ReturnExplanation. The lines with a bare
// bar keep the two columns apart and are not empty, unlike the "" entries.
std::string ForwardExplanation(const std::string& signature, const std::string& from, const std::string& to,
                               const std::string& subject) {
  return Lines({"The sender of this message             | Der Absender dieser Nachricht",
                "is not listed in the current nodelist  | befindet sich nicht in der aktuellen",
                "of my system.                          | Nodeliste meines Systems.",
                "                                       |",
                "Therefore this message was forwarded   | Diese Message wurde daher an Dich",
                "to you.  Please do NOT send your       | geforwardet. Bitte schicke Deine",
                "answer to this message via my system.  | Antwort auf diese Nachricht NICHT",
                "                                       | ueber mein System.", "", signature, "", kSeparator,
                "Orignal message header:                | Original Nachrichtenkopf:", "", "From: " + from,
                "  To: " + to, "Subj: " + subject, ""});
}

// The value must not be longer than width, since the copy isn't bounded. A value of exactly width
// bytes leaves the field without a NUL. Clearing the field first matters for ExpectHeader, which
// also compares the bytes after the text.
void SetField(char* field, std::size_t width, const std::string& value) {
  std::memset(field, 0, width);
  std::memcpy(field, value.data(), value.size());
}

// Nodes 2:240/5 and 2:240/6 are listed; 2:240/99 is not.
class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5), Address(2, 240, 6)});
    host.Init();
    host.Config({"ListGate", "Nodelist", index});
    // Taken after the configuration, so a later comparison with Stdout() shows only what screening
    // added.
    banner = host.Stdout();
  }

  // Fills the fixture's one message and returns a reference to it, so a second call overwrites the
  // first message. Tests change single fields through the reference before they call Screen. The
  // attributes are left as they are.
  Netmail& Message(NodeAddress orig, NodeAddress dest, const std::string& text = "Hello\r") {
    message.header.orig = orig;
    message.header.dest = dest;
    SetField(message.header.from, 36, "Sender Name");
    SetField(message.header.to, 36, "Recipient");
    SetField(message.header.subject, 72, "About the meeting");
    message.SetText(text);
    message.block.action = kActionBefore;
    return message;
  }

  // The header a notice must carry; the stamps come from the written one,
  // which must show the same four bytes twice.
  static MessageHeader ExpectedHeader(const MessageHeader& written, std::uint32_t attr, const std::string& to,
                                      const std::string& subject, NodeAddress orig, NodeAddress dest) {
    EXPECT_EQ(std::memcmp(&written.written, &written.arrived, 4), 0);
    MessageHeader header;
    // Clears the whole record, so that a header field not named below is expected to be zero in
    // the memcmp of ExpectHeader.
    std::memset(&header, 0, sizeof header);
    header.attr = attr;
    SetField(header.from, 36, "ListGate");
    SetField(header.to, 36, to);
    SetField(header.subject, 72, subject);
    header.orig = orig;
    header.dest = dest;
    // The time of writing can't be known beforehand, so the stamp is taken over from the actual
    // header. Its value is checked in TheStampIsTheLocalTimeOfComposition.
    header.written = written.written;
    header.arrived = written.written;
    return header;
  }

  void ExpectHeader(const MessageHeader& actual, const MessageHeader& expected) {
    // Compares the raw record, so stray bytes after a name's NUL fail the test as well. The
    // failure message reads the fields with strnlen because a wrong header might lack a NUL.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << "to '" << std::string(actual.to, strnlen(actual.to, 36)) << "' subject '"
        << std::string(actual.subject, strnlen(actual.subject, 72)) << "' attr " << actual.attr;
  }

  // Members are destroyed in reverse order, so the host goes before the directory that holds its
  // index.
  TempDir dir;
  TestHost host;
  std::string index, banner;
  Netmail message;
};

TEST_F(Notices, ReturnNoticeBytes) {
  // SysopName takes several words and may be repeated: the words of both lines are joined with
  // blanks in the order given, which makes "Alpha Beta Gamma" in the signature.
  host.Config({"ListGate", "SysopName", "Alpha", "Beta"});
  host.Config({"ListGate", "SysopName", "Gamma"});
  Netmail& m = Message(Address(2, 240, 5), Address(2, 240, 99));
  host.Screen(m);

  const auto& calls = host.area().calls();
  ASSERT_EQ(calls.size(), 5u);
  const std::string explanation = ReturnExplanation("Alpha Beta Gamma, 2:240/1", "Sender Name (2:240/5.0)",
                                                    "Recipient (2:240/99.0)", "About the meeting");
  EXPECT_EQ(calls[0].kind, AreaCall::kOpen);
  EXPECT_EQ(calls[0].arg1 + calls[0].arg2, 0u);
  EXPECT_EQ(calls[1].kind, AreaCall::kWrite);
  EXPECT_EQ(calls[1].append, 0u);
  ASSERT_TRUE(calls[1].header.has_value());
  ExpectHeader(*calls[1].header, ExpectedHeader(*calls[1].header, ATTR_LOCAL, "Sender Name",
                                                "NetMail bounced by 2:240/1", Address(2, 240, 1), Address(2, 240, 5)));
  EXPECT_EQ(calls[1].text, explanation);
  EXPECT_EQ(calls[1].textLength, explanation.size());
  // The first write announces the length of the whole notice: the explanation, 6 bytes for
  // "Hello\r" and the trailer with its NUL. The two appending writes then give a total of 0.
  EXPECT_EQ(calls[1].totalLength, explanation.size() + std::strlen("Hello\r") + kTrailer.size());
  EXPECT_EQ(calls[2].append, 1u);
  EXPECT_FALSE(calls[2].header.has_value());
  EXPECT_EQ(calls[2].text, "Hello\r");
  EXPECT_EQ(calls[3].append, 1u);
  EXPECT_EQ(calls[3].text, kTrailer);
  EXPECT_EQ(calls[3].textLength, kTrailer.size());  // its NUL included
  for (int i : {1, 2, 3}) EXPECT_EQ(calls[static_cast<std::size_t>(i)].arg1 + calls[static_cast<std::size_t>(i)].arg2, 0u);
  EXPECT_EQ(calls[2].totalLength + calls[3].totalLength, 0u);
  EXPECT_EQ(calls[4].kind, AreaCall::kClose);
  // The close must name the message that the open call returned.
  EXPECT_EQ(calls[4].message, calls[0].message);
  EXPECT_EQ(host.area().OpenHandles(), 0);
  EXPECT_EQ(host.area().BadCloses(), 0);
  // A return notice sets both unlisted flags; a forward notice sets ACTION_UNLISTED without
  // ACTION_DEST_UNLISTED.
  EXPECT_EQ(Value(m.block.action), ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE);
  // Notices add nothing to the log, nor to standard output.
  EXPECT_EQ(host.log().size(), 2u);
  EXPECT_EQ(host.Stdout(), banner);
}

// Our own address shows its point only when it has one, 2:240/1 or 2:240/1.7, while the sender's
// and recipient's addresses show it even when it is 0. The index holds 2:240/6 without points, yet
// the message to 2:240/6.4 counts as sent to a listed node.
TEST_F(Notices, ForwardNoticeBytesWithoutSysopNameAndWithOurPoint) {
  host.ourAddress = Address(2, 240, 1, 7);
  Netmail& m = Message(Address(2, 240, 99, 3), Address(2, 240, 6, 4));
  host.Screen(m);
  const auto& calls = host.area().calls();
  ASSERT_EQ(calls.size(), 5u);
  ExpectHeader(*calls[1].header,
               ExpectedHeader(*calls[1].header, ATTR_LOCAL, "Recipient", "NetMail bounced by 2:240/1.7",
                              Address(2, 240, 1, 7), Address(2, 240, 6, 4)));
  // Without a sysop name the signature still begins with the comma and blank that would follow the
  // name.
  const std::string explanation = ForwardExplanation(", 2:240/1.7", "Sender Name (2:240/99.3)",
                                                     "Recipient (2:240/6.4)", "About the meeting");
  EXPECT_EQ(calls[1].text, explanation);
  EXPECT_EQ(calls[1].totalLength, explanation.size() + std::strlen("Hello\r") + kTrailer.size());
  // Joined in the order of writing, the three pieces give the stored notice with nothing between
  // them.
  EXPECT_EQ(host.area().StoredText(), explanation + "Hello\r" + kTrailer);
  EXPECT_EQ(Value(m.block.action), ACTION_UNLISTED | ACTION_REWRITE);
}

TEST(NoticeSwitches, DecideTheActionAndTheAttributes) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  // The message's own bits, kept: Private, Crash and one the module has no use for.
  constexpr std::uint32_t kOwn = ATTR_FILE_UPDATE_REQUEST | ATTR_CRASH | ATTR_PRIVATE;
  // Kill off: the Host rewrites the message, marked Sent and Orphan. Kill on:
  // the Host deletes it, and its attributes stay as they came.
  constexpr std::uint32_t kReturn = ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE;
  constexpr std::uint32_t kForward = ACTION_UNLISTED | ACTION_REWRITE;
  constexpr std::uint32_t kReturnKill = ACTION_KILL | ACTION_DEST_UNLISTED | ACTION_UNLISTED;
  constexpr std::uint32_t kForwardKill = ACTION_KILL | ACTION_UNLISTED;
  constexpr std::uint32_t kMarked = kOwn | ATTR_SENT | ATTR_ORPHAN;
  struct Case {
    bool kill, killSent, forward;
    std::uint32_t noticeAttr, action, messageAttr;
  };
  // The table holds the eight combinations of three switches. KillSent changes only the notice's
  // attributes, Kill changes the action and whether the message is marked, and the direction
  // decides on ACTION_DEST_UNLISTED.
  const Case cases[] = {
      {false, false, false, ATTR_LOCAL, kReturn, kMarked},
      {false, false, true, ATTR_LOCAL, kForward, kMarked},
      {false, true, false, ATTR_LOCAL | ATTR_KILL_SENT, kReturn, kMarked},
      {false, true, true, ATTR_LOCAL | ATTR_KILL_SENT, kForward, kMarked},
      {true, false, false, ATTR_LOCAL, kReturnKill, kOwn},
      {true, false, true, ATTR_LOCAL, kForwardKill, kOwn},
      {true, true, false, ATTR_LOCAL | ATTR_KILL_SENT, kReturnKill, kOwn},
      {true, true, true, ATTR_LOCAL | ATTR_KILL_SENT, kForwardKill, kOwn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kill " << c.kill << " killSent " << c.killSent << " forward " << c.forward);
    TestHost fresh;  // a fresh load for each combination
    fresh.Init();
    fresh.Config({"ListGate", "Nodelist", index});
    // The keywords are given in lower case here and as "Kill" in other tests, so their case must
    // not matter.
    if (c.kill) fresh.Config({"ListGate", "kill"});
    if (c.killSent) fresh.Config({"ListGate", "killsent"});
    Netmail m;
    m.header.orig = c.forward ? Address(2, 240, 99) : Address(2, 240, 5);
    m.header.dest = c.forward ? Address(2, 240, 5) : Address(2, 240, 99);
    m.header.attr = kOwn;
    m.block.action = kActionBefore;
    fresh.Screen(m);
    ASSERT_EQ(fresh.area().calls().size(), 5u);
    EXPECT_EQ(fresh.area().calls()[1].header->attr, c.noticeAttr);
    EXPECT_EQ(Value(m.block.action), c.action);
    EXPECT_EQ(Value(m.header.attr), c.messageAttr);
  }
}

// Covers SOH at the start of a line, doubled, within a line and as the last byte without a CR.
// Each becomes one "@", so the text keeps its length.
TEST_F(Notices, ControlLinesBecomeVisibleInTheHostsBuffer) {
  const std::string text = std::string("\x01MSGID: 2:240/5 12345678\r\x01\x01PID: x\rBody \x01 mid\r\x01");
  std::string converted = text;
  for (char& c : converted) c = c == '\x01' ? '@' : c;
  Netmail& m = Message(Address(2, 240, 5), Address(2, 240, 99), text);
  host.Screen(m);
  EXPECT_EQ(m.Text(), converted);
  // The conversion happens in place: the buffer still has its one byte more than the text, and the
  // announced total can use the original length.
  EXPECT_EQ(m.text.size(), text.size() + 1);
  EXPECT_EQ(host.area().calls()[2].text, converted);
  EXPECT_EQ(host.area().calls()[1].totalLength, host.area().calls()[1].textLength + text.size() + kTrailer.size());
}

// The second write is made even when there is nothing to copy, with length 0 and a pointer that
// isn't null, so the sequence stays at five calls.
TEST_F(Notices, AnEmptyTextIsStillWritten) {
  Netmail& m = Message(Address(2, 240, 5), Address(2, 240, 99), "");
  host.Screen(m);
  const auto& calls = host.area().calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2].textLength, 0u);
  EXPECT_FALSE(calls[2].textWasNull);
  EXPECT_EQ(calls[1].totalLength, calls[1].textLength + kTrailer.size());
}

// Names and the subject without a NUL in their fields are read within their
// widths; the notice's addressee keeps 35 characters and its NUL.
TEST_F(Notices, FieldsWithoutNulAreReadWithinTheirWidths) {
  Netmail& m = Message(Address(2, 240, 5), Address(2, 240, 99));
  std::memset(m.header.from, 'F', 36);
  std::memset(m.header.to, 'T', 36);
  std::memset(m.header.subject, 'S', 72);
  host.Screen(m);
  const auto& calls = host.area().calls();
  ASSERT_EQ(calls.size(), 5u);
  // Reads all 36 bytes instead of stopping at a NUL, so the comparison proves that the NUL stands
  // in the last byte. The explanation isn't bound by that field and shows all 36 characters of
  // each name.
  EXPECT_EQ(std::string(calls[1].header->to, 36), std::string(35, 'F') + '\0');
  EXPECT_EQ(calls[1].text, ReturnExplanation(", 2:240/1", std::string(36, 'F') + " (2:240/5.0)",
                                             std::string(36, 'T') + " (2:240/99.0)", std::string(72, 'S')));
}

// The boundary case: 35 characters and a NUL fill the 36-byte field exactly, so nothing may be
// cut.
TEST_F(Notices, AThirtyFiveCharacterNameIsKeptWhole) {
  Netmail& m = Message(Address(2, 240, 5), Address(2, 240, 99));
  SetField(m.header.from, 36, std::string(35, 'n'));
  host.Screen(m);
  EXPECT_EQ(std::string(host.area().calls()[1].header->to), std::string(35, 'n'));
  EXPECT_NE(host.area().calls()[1].text.find("From: " + std::string(35, 'n') + " (2:240/5.0)\r"), std::string::npos);
}

// A sysop name too long for the 4096-byte explanation is shortened so that
// the explanation fills 4095 bytes and keeps its original header lines.
TEST_F(Notices, AnOverlongSysopNameIsShortenedToFit) {
  const std::string name(5000, 'x');
  host.Config({"ListGate", "SysopName", name});
  Netmail& m = Message(Address(2, 240, 5), Address(2, 240, 99));
  host.Screen(m);
  const std::string& explanation = host.area().calls()[1].text;
  const std::string whole = ReturnExplanation(name + ", 2:240/1", "Sender Name (2:240/5.0)", "Recipient (2:240/99.0)",
                                              "About the meeting");
  // The cut is what exceeds 4095 bytes. If the explanation without the name takes B bytes, the cut
  // is B + 905 and 4095 - B characters of the name remain. As the name is a single repeated
  // letter, the test doesn't show which end is shortened.
  const std::size_t cut = whole.size() - 4095;
  EXPECT_EQ(explanation.size(), 4095u);
  EXPECT_EQ(explanation, ReturnExplanation(name.substr(cut) + ", 2:240/1", "Sender Name (2:240/5.0)",
                                           "Recipient (2:240/99.0)", "About the meeting"));
}

// Two notices in one run: the second shows nothing of the first.
TEST_F(Notices, EachNoticeIsComposedAfresh) {
  // The second message needs its own Netmail, because Message() would refill the one that first
  // refers to. It goes the other way and has shorter names and a shorter subject, so leftovers of
  // the first notice would show.
  Netmail& first = Message(Address(2, 240, 5), Address(2, 240, 99));
  SetField(first.header.subject, 72, "A rather long first subject line");
  host.Screen(first);
  Netmail second;
  second.header.orig = Address(2, 240, 98);
  second.header.dest = Address(2, 240, 6);
  SetField(second.header.from, 36, "B");
  SetField(second.header.to, 36, "C");
  SetField(second.header.subject, 72, "Hi");
  host.Screen(second);
  const auto& calls = host.area().calls();
  ASSERT_EQ(calls.size(), 10u);
  // Each notice makes five calls, so the second one starts at index 5 and its explanation is at
  // index 6.
  EXPECT_EQ(calls[6].text, ForwardExplanation(", 2:240/1", "B (2:240/98.0)", "C (2:240/6.0)", "Hi"));
  EXPECT_EQ(std::string(calls[6].header->to), "C");
}

TEST_F(Notices, TheStampIsTheLocalTimeOfComposition) {
  const std::time_t before = std::time(nullptr);
  host.Screen(Message(Address(2, 240, 5), Address(2, 240, 99)));
  const std::time_t after = std::time(nullptr);
  const DateStamp stamp = host.area().calls()[1].header->written;
  bool matches = false;
  // Tries each second from before to after the call, so a clock tick during Screen doesn't fail
  // the test.
  for (std::time_t t = before; t <= after; ++t) {
    const std::tm local = LocalTimeOf(t);
    // std::tm counts years from 1900 and months from 0, whereas Stamp is given calendar values.
    const DateStamp then =
        Stamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    matches = matches || (stamp.date == then.date && stamp.time == then.time);
  }
  EXPECT_TRUE(matches) << std::hex << stamp.date << " " << stamp.time;
}

// A stranger's From or Subject holding CR and SOH once became control lines
// of the notice (a second INTL that routed it, a MSGID in our name, FLAGS
// CFM), and its addressee carried them into the notice's header. Every
// control character of a name or subject is shown as "@", as a quoted
// control line's SOH is, in the header and in the explanation, the built-in
// one and the sysop's own.
TEST(NoticeNames, AStrangersNamesAndSubjectNeverBecomeControlLinesOfTheNotice) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5), Address(2, 240, 6)});
  const std::string evilFrom = "Evil\r\x01INTL 1:1/1 2:2/2";
  const std::string evilTo = "To\x01\x7f\n";
  // The literal is split before FLAGS because F is a hex digit, and "\x01F" would be read as one
  // longer escape. The other escapes are followed by characters that end them.
  const std::string evilSubject = "Hi\r\x01MSGID: 1:1/1 12345678\r\x01" "FLAGS CFM";
  const std::string shownFrom = "Evil@@INTL 1:1/1 2:2/2", shownTo = "To@@@";
  const std::string shownSubject = "Hi@@MSGID: 1:1/1 12345678@@FLAGS CFM";
  const std::string file = dir.Write("own.txt", "{from} wrote to {to} about {subject}.\n");
  struct Case {
    const char* what;
    bool forward, ownText;
  };
  for (const Case& c : {Case{"return", false, false}, Case{"forward", true, false}, Case{"return, own text", false, true},
                        Case{"forward, own text", true, true}}) {
    SCOPED_TRACE(c.what);
    TestHost fresh;
    fresh.Init();
    fresh.Config({"ListGate", "Nodelist", index});
    // The sysop's own text is set only for the direction under test, and its placeholders must
    // show the same converted names as the built-in header lines.
    if (c.ownText) fresh.Config({"ListGate", c.forward ? "ForwardText" : "ReturnText", file});
    Netmail m;
    m.header.orig = c.forward ? Address(2, 240, 99) : Address(2, 240, 5);
    m.header.dest = c.forward ? Address(2, 240, 5) : Address(2, 240, 99);
    SetField(m.header.from, 36, evilFrom);
    SetField(m.header.to, 36, evilTo);
    SetField(m.header.subject, 72, evilSubject);
    m.SetText("Hello\r");
    fresh.Screen(m);
    const auto& calls = fresh.area().calls();
    ASSERT_EQ(calls.size(), 5u);
    // A return notice is addressed to the original sender, a forward notice to the original
    // recipient, so both names are tested as addressee.
    EXPECT_EQ(std::string(calls[1].header->to), c.forward ? shownTo : shownFrom);
    const std::string& explanation = calls[1].text;
    // CR isn't in this set because the explanation ends its own lines with it. A CR left over from
    // a name or subject would instead break the exact match of headerLines below.
    EXPECT_EQ(explanation.find_first_of(std::string("\x01\n\x7f", 3)), std::string::npos) << explanation;
    const std::string headerLines = "From: " + shownFrom + " (" + (c.forward ? "2:240/99.0" : "2:240/5.0") +
                                    ")\r  To: " + shownTo + " (" + (c.forward ? "2:240/5.0" : "2:240/99.0") +
                                    ")\rSubj: " + shownSubject + "\r";
    EXPECT_NE(explanation.find(headerLines), std::string::npos) << explanation;
    if (c.ownText) {
      // With position 0, rfind can match only at the start, so the sysop's text must come first.
      // The newline from the file must arrive as a CR.
      EXPECT_EQ(explanation.rfind(shownFrom + " wrote to " + shownTo + " about " + shownSubject + ".\r", 0), 0u);
    }
    // The message in hand keeps its names as they came: the Host may rewrite it.
    EXPECT_EQ(std::string(m.header.from), evilFrom);
    EXPECT_EQ(std::string(m.header.subject), evilSubject);
  }
}

}  // namespace
}  // namespace listgate::testing
