// Reading and writing one *.MSG file: both header styles, 4D addresses from
// the kludges, dates, odd text endings, damaged files, notices and rewrites.
#include <gtest/gtest.h>

#include <cstring>

#include "fidonet/fido_date.h"
#include "msgarea/kludges.h"
#include "msgarea/message_file.h"
#include "tests/support/raw_message.h"
#include "tests/support/record_values.h"

namespace listgate::msgarea {
namespace {

using fidonet::StampOf;

using listgate::testing::FullAddress;
using listgate::testing::RawMessage;
using listgate::testing::Stamp;

StoredMessage Parse(const std::vector<std::uint8_t>& bytes) {
  StoredMessage message;
  std::string reason;
  EXPECT_TRUE(ParseStoredMessage(bytes, message, reason)) << reason;
  return message;
}

MessageHeader ModuleView(const RawMessage& raw, std::uint16_t ourZone = 2, std::time_t arrived = 1765000000) {
  return ModuleHeaderOf(Parse(raw.Bytes()), ourZone, arrived);
}

TEST(MessageFileTest, AddressesComeFromTheHeaderNumbersAndTheKludges) {
  RawMessage raw;
  raw.text = "\x01INTL 1:250/3 3:240/5\r\x01" "FMPT 12\r\x01TOPT 7\rText\r";
  const MessageHeader header = ModuleView(raw);
  EXPECT_EQ(FullAddress(header.orig), "3:240/5.12");
  EXPECT_EQ(FullAddress(header.dest), "1:250/3.7");
}

TEST(MessageFileTest, WithoutIntlBothZonesAreOurs) {
  RawMessage raw;
  raw.text = "No kludges at all\r";
  raw.words = {9, 9, 4, 4};  // header zones and points are never used
  const MessageHeader header = ModuleView(raw, 5);
  EXPECT_EQ(FullAddress(header.orig), "5:240/5.0");
  EXPECT_EQ(FullAddress(header.dest), "5:250/3.0");
}

TEST(MessageFileTest, KludgesWithCrLfEndingsAreRead) {
  RawMessage raw;
  raw.text = "\x01INTL 2:250/3 2:240/5\r\n\x01TOPT 4\r\n\x01MSGID: 2:240/5 1234abcd\r\nText\r\n";
  const MessageHeader header = ModuleView(raw);
  EXPECT_EQ(header.dest.point, 4);
  EXPECT_EQ(ReadKludges(Parse(raw.Bytes()).text).msgid, "2:240/5 1234abcd");
}

// Interzone mail whose text has LF line ends was read with our zone at both
// ends, and mail between listed nodes of other zones was bounced.
TEST(MessageFileTest, InterzoneMailWithLfLineEndsKeepsItsZones) {
  RawMessage raw;
  raw.text = "\x01INTL 1:250/3 3:240/5\n\x01" "FMPT 12\n\x01TOPT 7\nText\n";
  const MessageHeader header = ModuleView(raw);
  EXPECT_EQ(FullAddress(header.orig), "3:240/5.12");
  EXPECT_EQ(FullAddress(header.dest), "1:250/3.7");
}

TEST(MessageFileTest, NamesEndAtTheirNulOrTheirWidth) {
  RawMessage raw;
  raw.from = std::string("Bob\0stale memory", 16);
  raw.to = std::string(36, 'T');       // fills its field, no NUL
  raw.subject = std::string(72, 'S');  // likewise
  const MessageHeader header = ModuleView(raw);
  EXPECT_STREQ(header.from, "Bob");
  EXPECT_EQ(std::string(header.to), std::string(35, 'T'));
  EXPECT_EQ(std::string(header.subject), std::string(71, 'S'));
}

TEST(MessageFileTest, AttributeWordHasNoUpperBits) {
  RawMessage raw;
  raw.attr = 0xFFFF;  // every bit of the word
  EXPECT_EQ(ModuleView(raw).attr, 0xFFFFu);
}

TEST(MessageFileTest, DatesFromTheDateTimeTextAndTheFileTime) {
  RawMessage raw;
  const MessageHeader header = ModuleView(raw, 2, 1765000000);
  EXPECT_EQ(header.written.date, Stamp(1995, 3, 14, 13, 45, 8).date);
  EXPECT_EQ(header.written.time, Stamp(1995, 3, 14, 13, 45, 8).time);
  EXPECT_EQ(header.arrived.date, StampOf(1765000000).date);
  EXPECT_EQ(header.arrived.time, StampOf(1765000000).time);
}

TEST(MessageFileTest, DatesFromTheStampsOfTheOtherHeaderStyle) {
  RawMessage raw;
  const DateStamp written = Stamp(2024, 2, 29, 23, 59, 58), arrived = Stamp(2024, 3, 1, 0, 0, 2);
  raw.words = {written.date, written.time, arrived.date, arrived.time};
  raw.dateTime = "garbage";
  const StoredMessage stored = Parse(raw.Bytes());
  EXPECT_TRUE(HasDateStamps(stored.header));
  const MessageHeader header = ModuleHeaderOf(stored, 2, 0);
  EXPECT_EQ(header.written.date, written.date);
  EXPECT_EQ(header.written.time, written.time);
  EXPECT_EQ(header.arrived.date, arrived.date);
  EXPECT_EQ(header.arrived.time, arrived.time);
}

TEST(MessageFileTest, ZonesAndPointsAreNotTakenForStamps) {
  for (const std::array<std::uint16_t, 4> words : {std::array<std::uint16_t, 4>{2, 2, 0, 0},
                                                   std::array<std::uint16_t, 4>{1, 3, 7, 12},
                                                   // zones that happen to form a stamp, points that do not
                                                   std::array<std::uint16_t, 4>{46, 46, 0x6DA4, 0}}) {
    RawMessage raw;
    raw.words = words;
    EXPECT_FALSE(HasDateStamps(Parse(raw.Bytes()).header)) << words[0];
  }
}

TEST(MessageFileTest, TextEndsAtTheFirstNulOrTheEndOfTheFile) {
  RawMessage withStaleBytes;
  withStaleBytes.text = "Body\r";
  withStaleBytes.afterNul = "stale\x01INTL 9:9/9 9:9/9\r";
  EXPECT_EQ(Parse(withStaleBytes.Bytes()).text, "Body\r");

  RawMessage withoutNul;
  withoutNul.text = "Body without NUL\r";
  withoutNul.endsWithNul = false;
  EXPECT_EQ(Parse(withoutNul.Bytes()).text, "Body without NUL\r");

  RawMessage empty;
  empty.text = "";
  empty.endsWithNul = false;
  EXPECT_EQ(Parse(empty.Bytes()).text, "");  // exactly a header: a message with no text
}

TEST(MessageFileTest, DamagedFilesAreNoMessages) {
  StoredMessage message;
  std::string reason;
  EXPECT_FALSE(ParseStoredMessage(std::vector<std::uint8_t>(189, 'x'), message, reason));
  EXPECT_EQ(reason, "shorter than a message header (189 bytes)");
  EXPECT_FALSE(ParseStoredMessage(std::vector<std::uint8_t>(), message, reason));
  EXPECT_EQ(reason, "shorter than a message header (0 bytes)");
  EXPECT_FALSE(ParseStoredMessage(std::vector<std::uint8_t>(kMaxMessageFileSize + 1, 'x'), message, reason));
  EXPECT_EQ(reason, "larger than 4194304 bytes");
  EXPECT_TRUE(ParseStoredMessage(std::vector<std::uint8_t>(kHeaderSize, 0), message, reason));
}

MessageHeader NoticeHeader(NodeAddress orig, NodeAddress dest) {
  MessageHeader header{};
  header.attr = ATTR_LOCAL | ATTR_KILL_SENT;
  std::strcpy(header.from, "ListGate");
  std::strcpy(header.to, "Anna Sender");
  std::strcpy(header.subject, "NetMail bounced by 2:240/1");
  header.orig = orig;
  header.dest = dest;
  header.written = header.arrived = Stamp(2026, 12, 16, 13, 45, 8);
  return header;
}

TEST(MessageFileTest, NoticeCarriesIntlPointsMsgidAndTheBodyAsGiven) {
  const std::string body = std::string("Explanation\r") + "@INTL old\r" + std::string("Trailer\r") + '\0';
  const StoredMessage notice = ComposeNotice(NoticeHeader({2, 240, 1, 0}, {1, 250, 3, 7}), body, 0x6761c2f0, 0);
  EXPECT_EQ(notice.text, std::string("\x01INTL 1:250/3 2:240/1\r\x01TOPT 7\r\x01MSGID: 2:240/1 6761c2f0\r") +
                             "Explanation\r@INTL old\rTrailer\r");
  const std::vector<std::uint8_t> bytes = SerializeStoredMessage(notice);
  EXPECT_EQ(bytes.back(), 0);
  EXPECT_NE(bytes[bytes.size() - 2], 0);  // exactly one NUL at the end

  // Read back, the notice names the same ends and carries the module's fields.
  const StoredMessage reread = Parse(bytes);
  const MessageHeader header = ModuleHeaderOf(reread, 2, 0);
  EXPECT_EQ(FullAddress(header.orig), "2:240/1.0");
  EXPECT_EQ(FullAddress(header.dest), "1:250/3.7");
  EXPECT_EQ(header.attr, ATTR_LOCAL | ATTR_KILL_SENT);
  EXPECT_STREQ(header.from, "ListGate");
  EXPECT_STREQ(header.to, "Anna Sender");
  EXPECT_STREQ(header.subject, "NetMail bounced by 2:240/1");
  EXPECT_EQ(HeaderString(reread.header, kDateTimeOffset, kDateTimeSize), "16 Dec 26  13:45:08");
  EXPECT_EQ(fidonet::LoadLe16(reread.header.data() + kDestZoneOffset), 1);
  EXPECT_EQ(fidonet::LoadLe16(reread.header.data() + kDestPointOffset), 7);
}

// A module hands names as it got them; a stranger's CR and SOH must not
// stand in the header of our notice, where a packer copies them out.
TEST(MessageFileTest, ANoticesHeaderShowsTheControlCharactersOfAStrangersNames) {
  MessageHeader header = NoticeHeader({2, 240, 1, 0}, {2, 240, 9, 0});
  std::strcpy(header.from, "Li\x7fst\tGate");
  std::strcpy(header.to, "Evil\r\x01INTL 1:1/1 2:2/2");
  std::strcpy(header.subject, "Hi\r\x01" "FLAGS CFM\n");
  const StoredMessage notice = ComposeNotice(header, std::string("x\r") + '\0', 1, 0);
  EXPECT_EQ(HeaderString(notice.header, kFromOffset, kFromSize), "Li@st@Gate");
  EXPECT_EQ(HeaderString(notice.header, kToOffset, kToSize), "Evil@@INTL 1:1/1 2:2/2");
  EXPECT_EQ(HeaderString(notice.header, kSubjectOffset, kSubjectSize), "Hi@@FLAGS CFM@");
  // 8-bit names pass as they are.
  std::strcpy(header.to, "J\xfcrgen M\x81ller");
  EXPECT_EQ(HeaderString(ComposeNotice(header, "x", 1, 0).header, kToOffset, kToSize), "J\xfcrgen M\x81ller");
}

TEST(MessageFileTest, NoticeFromAPointCarriesFmptAndItsPointInTheMsgid) {
  const StoredMessage notice =
      ComposeNotice(NoticeHeader({2, 240, 1, 5}, {2, 240, 9, 0}), std::string("x\r") + '\0', 1, 0);
  EXPECT_EQ(notice.text, "\x01INTL 2:240/9 2:240/1\r\x01" "FMPT 5\r\x01MSGID: 2:240/1.5 00000001\rx\r");
}

// A notice whose stamp is no date, composed while the clock is before 1980,
// once read an empty optional as a date.
TEST(MessageFileTest, NoticeWithoutADateWhileTheClockIsBefore1980GetsTheFirstDateTime) {
  MessageHeader header = NoticeHeader({2, 240, 1, 0}, {2, 240, 9, 0});
  header.written = header.arrived = DateStamp{0, 0};
  const StoredMessage notice = ComposeNotice(header, std::string("x\r") + '\0', 1, 0);
  EXPECT_EQ(HeaderString(notice.header, kDateTimeOffset, kDateTimeSize), "01 Jan 80  00:00:00");
}

// The notices a module may write (kMaxNoticeSize) become files the area
// reads back, whatever their addresses.
TEST(MessageFileTest, ANoticeOfTheLargestSizeIsAFileTheAreaReads) {
  const NodeAddress widest{65535, 65535, 65535, 65535};
  std::string body(kMaxNoticeSize - 1, 'x');
  body.push_back('\0');
  const StoredMessage notice = ComposeNotice(NoticeHeader(widest, widest), body, 0xFFFFFFFF, 0);
  EXPECT_LE(notice.text.size() - (body.size() - 1), kMaxNoticeKludgesSize);
  EXPECT_LE(SerializeStoredMessage(notice).size(), kMaxMessageFileSize);
  StoredMessage reread;
  std::string reason;
  EXPECT_TRUE(ParseStoredMessage(SerializeStoredMessage(notice), reread, reason)) << reason;
}

TEST(MessageFileTest, RewriteChangesTheAttributeWordAndKeepsTheStoredText) {
  RawMessage raw;
  constexpr std::uint32_t kOwn = ATTR_FILE_UPDATE_REQUEST | ATTR_LOCAL | ATTR_CRASH | ATTR_PRIVATE;
  raw.attr = kOwn;
  raw.text = "\x01INTL 2:250/3 2:240/5\r\x01TOPT 9\rText with \x01 inside\r";
  raw.afterNul = "stale";
  const StoredMessage stored = Parse(raw.Bytes());
  // Bit 16 lies above the 16-bit word of the file and is dropped.
  const StoredMessage marked = RewriteStored(stored, 0x10000 | kOwn | ATTR_SENT | ATTR_ORPHAN, 9);
  EXPECT_EQ(fidonet::LoadLe16(marked.header.data() + kAttributeOffset), kOwn | ATTR_SENT | ATTR_ORPHAN);
  EXPECT_EQ(marked.text, stored.text);
  EXPECT_EQ(Fingerprint(marked), Fingerprint(stored));
}

// A rewrite stored the text and one NUL: the bytes a tool left after the
// NUL were lost. Only the attribute word and the TOPT line may change.
TEST(MessageFileTest, ARewriteKeepsTheBytesAfterTheNul) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string afterNul;
    bool endsWithNul;
  };
  const Case cases[] = {
      {"stale bytes after the NUL", "stale\x01INTL 9:9/9 9:9/9\r\0more"s, true},
      {"several NULs", "\0\0\0"s, true},
      {"no NUL at all", "", false},
  };
  for (const Case& c : cases) {
    RawMessage raw;
    raw.text = "\x01INTL 2:250/3 2:240/5\r\x01TOPT 9\rText\r";
    raw.afterNul = c.afterNul;
    raw.endsWithNul = c.endsWithNul;
    const StoredMessage stored = Parse(raw.Bytes());
    EXPECT_EQ(stored.text, raw.text) << c.name;  // the module is handed the text only

    RawMessage marked = raw;
    marked.attr = 0x0148;
    EXPECT_EQ(SerializeStoredMessage(RewriteStored(stored, 0x0148, 9)), marked.Bytes()) << c.name;

    RawMessage readdressed = raw;
    readdressed.text = "\x01INTL 2:250/3 2:240/5\rText\r";
    EXPECT_EQ(SerializeStoredMessage(RewriteStored(stored, 0x0100, 0)), readdressed.Bytes()) << c.name;
    EXPECT_EQ(Fingerprint(stored), Fingerprint(Parse(readdressed.Bytes()))) << c.name;
  }
}

TEST(MessageFileTest, RewriteToTheBossDropsTopt) {
  RawMessage raw;
  raw.words = {2, 2, 9, 0};  // the FTS-0001 header names the point, too
  raw.text = "\x01INTL 2:250/3 2:240/5\r\x01TOPT 9\r\x01MSGID: 2:240/5 00000001\rText\r";
  const StoredMessage stored = Parse(raw.Bytes());
  const StoredMessage readdressed = RewriteStored(stored, ATTR_LOCAL | ATTR_CRASH, 0);
  EXPECT_EQ(readdressed.text, "\x01INTL 2:250/3 2:240/5\r\x01MSGID: 2:240/5 00000001\rText\r");
  EXPECT_EQ(fidonet::LoadLe16(readdressed.header.data() + kDestPointOffset), 0);
  EXPECT_EQ(ModuleHeaderOf(readdressed, 2, 0).dest.point, 0);
  EXPECT_EQ(Fingerprint(readdressed), Fingerprint(stored));
}

TEST(MessageFileTest, FingerprintFollowsWhatTossersNeverChange) {
  RawMessage raw;
  raw.text = "\x01MSGID: 2:240/5 00000001\rText\r";
  const std::uint64_t base = Fingerprint(Parse(raw.Bytes()));
  RawMessage touched = raw;
  touched.attr = ATTR_LOCAL | ATTR_SENT;  // as a scan leaves it
  touched.replyTo = 7;
  touched.text += "\x01Via 2:240/1 @20261216\r";
  EXPECT_EQ(Fingerprint(Parse(touched.Bytes())), base);
  RawMessage other = raw;
  other.text = "\x01MSGID: 2:240/5 00000002\rText\r";
  EXPECT_NE(Fingerprint(Parse(other.Bytes())), base);
  other = raw;
  other.subject = "Hello!";
  EXPECT_NE(Fingerprint(Parse(other.Bytes())), base);
  other = raw;
  other.destNode = 4;
  EXPECT_NE(Fingerprint(Parse(other.Bytes())), base);
}

// The record of screened messages holds fingerprints from earlier runs: they
// must never change for a message a tosser wrote (CR or CR LF line ends).
TEST(MessageFileTest, FingerprintsOfEarlierRunsStayAsTheyWere) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t fingerprint;
  };
  const Case cases[] = {
      {"CR", "\x01INTL 2:250/3 2:240/5\r\x01MSGID: 2:240/5 00000001\rText\r", 0xd98f6f8848012069},
      {"CR LF", "\x01INTL 2:250/3 2:240/5\r\n\x01MSGID: 2:240/5 00000001\r\nText\r\n", 0xd98f6f8848012069},
      {"no MSGID", "\x01INTL 2:250/3 2:240/5\rText\r", 0x07ddcdab0b1bea36},
  };
  for (const Case& c : cases) {
    RawMessage raw;
    raw.text = c.text;
    EXPECT_EQ(EarlierFingerprint(Parse(raw.Bytes())), c.fingerprint) << c.name;
    // With a MSGID, the fingerprint is as it was; without, it takes the body.
    const bool hasMsgid = c.text.find("MSGID") != std::string::npos;
    EXPECT_EQ(Fingerprint(Parse(raw.Bytes())) == c.fingerprint, hasMsgid) << c.name;
  }
}

// Two messages without a MSGID alike in every header field were one message
// to the fingerprint: a new one was taken for one screened before. Their
// bodies tell them apart; what tools add or change on the way does not.
TEST(MessageFileTest, WithoutAMsgidTheFingerprintTakesTheBody) {
  RawMessage raw;
  raw.text = "\x01INTL 2:250/3 2:240/5\r\x01TOPT 7\rFirst line\rSecond line\r";
  const std::uint64_t base = Fingerprint(Parse(raw.Bytes()));
  struct Case {
    const char* what;
    std::string text;
    bool same;
  };
  const Case cases[] = {
      {"CR LF line ends", "\x01INTL 2:250/3 2:240/5\r\n\x01TOPT 7\r\nFirst line\r\nSecond line\r\n", true},
      {"a Via line added", raw.text + "\x01Via 2:240/1 @20261216\r", true},
      {"readdressed: TOPT gone", "\x01INTL 2:250/3 2:240/5\rFirst line\rSecond line\r", true},
      {"another body", "\x01INTL 2:250/3 2:240/5\r\x01TOPT 7\rFirst line\rAnother line\r", false},
      {"a line more", raw.text + "Third line\r", false},
      {"no body", "\x01INTL 2:250/3 2:240/5\r\x01TOPT 7\r", false},
  };
  for (const Case& c : cases) {
    RawMessage other = raw;
    other.text = c.text;
    EXPECT_EQ(Fingerprint(Parse(other.Bytes())) == base, c.same) << c.what;
    EXPECT_EQ(EarlierFingerprint(Parse(other.Bytes())), EarlierFingerprint(Parse(raw.Bytes()))) << c.what;
  }
}

}  // namespace
}  // namespace listgate::msgarea
