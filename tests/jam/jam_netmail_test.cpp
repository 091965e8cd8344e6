// A JAM message as the module is handed it, a notice as JAM stores it, and
// what a rewrite changes: the table of jam/jam_netmail.h, case by case.
#include "jam/jam_netmail.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fidonet/address.h"
#include "fidonet/numbers.h"
#include "jam/jam_time.h"
#include "tests/jam/jam_fixture.h"

namespace listgate::jam {
namespace {

using testing::Netmail;

// Replaces the first subfield of this type, or appends one if there is none. The header is taken
// by value, so the caller's copy stays as it is and calls can be nested. If a type were stored
// twice, only its first entry would change.
HeaderRecord WithSubfield(HeaderRecord header, std::uint16_t loId, const std::string& data) {
  for (Subfield& subfield : header.subfields) {
    if (subfield.loId == loId) {
      subfield.data = data;
      return header;
    }
  }
  header.subfields.push_back({loId, 0, data});
  return header;
}

// Puts each listed attribute alone into a header and follows it through both calls: ModuleHeaderOf
// gives the 16-bit word, ModuleTextOf the FLAGS line. Rows with word 0 and no line, such as
// kAttrGate, are bits that reach the module in neither form.
TEST(JamNetmailTest, EveryAttributeReachesTheModuleInItsWordOrAsAFlagsWord) {
  struct Case {
    std::uint32_t jam;
    std::uint32_t word;     // in MessageHeader::attr
    const char* flagsLine;  // in the text, "" for none
  };
  // The same number means different things in the two words. A file request is 0x1000 in JAM but
  // 0x0800 in the module's word, where 0x1000 is the receipt request.
  const Case cases[] = {
      {kAttrLocal, ATTR_LOCAL, ""},
      {kAttrInTransit, ATTR_IN_TRANSIT, ""},
      {kAttrPrivate, ATTR_PRIVATE, ""},
      {kAttrRead, ATTR_RECEIVED, ""},
      {kAttrSent, ATTR_SENT, ""},
      {kAttrKillSent, ATTR_KILL_SENT, ""},
      {kAttrArchiveSent, 0, "\x01" "FLAGS A/S\r"},
      {kAttrHold, ATTR_HOLD_FOR_PICKUP, ""},
      {kAttrCrash, ATTR_CRASH, ""},
      {kAttrImmediate, 0, "\x01" "FLAGS IMM\r"},
      {kAttrDirect, 0, "\x01" "FLAGS DIR\r"},
      {kAttrGate, 0, ""},
      {kAttrFileRequest, 0x0800, ""},
      {kAttrFileAttach, ATTR_FILE_ATTACHED, ""},
      {kAttrTruncFile, 0, "\x01" "FLAGS TFS\r"},
      {kAttrKillFile, 0, "\x01" "FLAGS KFS\r"},
      {kAttrReceiptReq, 0x1000, ""},
      {kAttrConfirmReq, 0, "\x01" "FLAGS CFM\r"},
      {kAttrOrphan, ATTR_ORPHAN, ""},
      {kAttrEncrypt, 0, ""},
      {kAttrCompress, 0, ""},
      {kAttrEscaped, 0, ""},
      {kAttrFpu, 0, "\x01" "FLAGS FPU\r"},
      {kAttrTypeLocal, 0, ""},
      {kAttrTypeEcho, 0, ""},
      {kAttrTypeNet, 0, ""},
      {kAttrNoDisp, 0, ""},
      {kAttrLocked, 0, "\x01" "FLAGS LOK\r"},
  };
  for (const Case& c : cases) {
    // The last argument replaces the default attributes of Netmail, so the word can hold nothing
    // but the bit under test.
    const HeaderRecord header = Netmail("Sysop", "Anna", "S", c.jam);
    const MessageHeader module = ModuleHeaderOf(header, 2);
    EXPECT_EQ(module.attr, c.word) << std::hex << c.jam;
    const std::string text = ModuleTextOf(header, "Body\r", module);
    const bool hasFlags = text.find("\x01" "FLAGS") != std::string::npos;
    EXPECT_EQ(hasFlags, c.flagsLine[0] != '\0') << std::hex << c.jam << ": " << text;
    if (hasFlags) {
      // The expected line includes its SOH and its CR, so the FLAGS line must hold this one word
      // and no other.
      EXPECT_NE(text.find(c.flagsLine), std::string::npos) << std::hex << c.jam << ": " << text;
    }
  }
}

TEST(JamNetmailTest, NamesAndSubjectAreCutToTheModulesFields) {
  const HeaderRecord header = WithSubfield(WithSubfield(WithSubfield(Netmail("S", "A", "S"), kSubfieldSenderName,
                                                                     std::string(100, 'f')),
                                                        kSubfieldReceiverName, std::string(36, 't')),
                                           kSubfieldSubject, std::string(72, 's'));
  // A name field holds 35 characters and the subject field 71, each followed by its NUL. The 36
  // and 72 characters stored here are one too many, and the last one is lost.
  const MessageHeader module = ModuleHeaderOf(header, 2);
  EXPECT_EQ(std::string(module.from), std::string(35, 'f'));
  EXPECT_EQ(std::string(module.to), std::string(35, 't'));
  EXPECT_EQ(std::string(module.subject), std::string(71, 's'));
}

// Found by fuzzing: a header without a name or subject subfield copied from
// a null pointer (memcpy of nothing from nowhere is undefined all the same).
TEST(JamNetmailTest, AHeaderWithoutNamesOrSubjectGivesEmptyFields) {
  HeaderRecord header = Netmail("S", "A", "S");
  // Netmail stores all three subfields, so they have to be taken out again to reach this case.
  std::erase_if(header.subfields, [](const Subfield& subfield) {
    return subfield.loId == kSubfieldSenderName || subfield.loId == kSubfieldReceiverName ||
           subfield.loId == kSubfieldSubject;
  });
  const MessageHeader module = ModuleHeaderOf(header, 2);
  EXPECT_STREQ(module.from, "");
  EXPECT_STREQ(module.to, "");
  EXPECT_STREQ(module.subject, "");
}

TEST(JamNetmailTest, AddressesAreFourDimensionalWithOurZoneAsDefault) {
  struct Case {
    const char* oaddress;  // nullptr: no OADDRESS subfield
    const char* module;
  };
  const Case cases[] = {
      {"2:240/5", "2:240/5"},          {"2:240/5.7", "2:240/5.7"}, {"1:105/42.3@fidonet", "1:105/42.3"},
      {"240/5.7", "3:240/5.7"},        {" 2:240/5 ", "2:240/5"},   {"garbage", "3:0/0"},
      {nullptr, "3:0/0"},
  };
  for (const Case& c : cases) {
    HeaderRecord header = Netmail("S", "A", "S");
    // Netmail has stored an OADDRESS already. It goes first, so that the row's address is the only
    // one and the nullptr row really has none.
    std::erase_if(header.subfields, [](const Subfield& s) { return s.loId == kSubfieldOAddress; });
    if (c.oaddress != nullptr) header.subfields.push_back({kSubfieldOAddress, 0, c.oaddress});
    EXPECT_EQ(fidonet::AddressText(ModuleHeaderOf(header, 3).orig), c.module) << (c.oaddress ? c.oaddress : "none");
  }
}

TEST(JamNetmailTest, DatesComeFromWrittenAndProcessed) {
  HeaderRecord header = Netmail("S", "A", "S");
  header.fixed.dateWritten = 1797242400;    // 2026-12-14 10:00:00
  header.fixed.dateProcessed = 1797246000;  // 11:00:00
  MessageHeader module = ModuleHeaderOf(header, 2);
  EXPECT_EQ(JamTimeOfStamp(module.written), 1797242400u);
  EXPECT_EQ(JamTimeOfStamp(module.arrived), 1797246000u);
  // A dateProcessed of 0 means that none is set. The written time then stands in for the arrival,
  // so the module still gets a usable date.
  header.fixed.dateProcessed = 0;
  module = ModuleHeaderOf(header, 2);
  EXPECT_EQ(JamTimeOfStamp(module.arrived), 1797242400u);
}

TEST(JamNetmailTest, TheTextCarriesTheKludgesAsAMsgMessageWould) {
  struct Case {
    const char* name;
    std::vector<Subfield> extra;
    std::string stored;
    std::string module;  // after the INTL, FMPT, TOPT and MSGID lines
  };
  // These lines follow from the addresses in Netmail. The origin 2:240/1 has no point and gives no
  // FMPT; the destination 2:240/5.7 gives TOPT 7 and stands in INTL without its point. INTL is
  // written even though both zones are 2.
  const std::string head = "\x01INTL 2:240/5 2:240/1\r\x01TOPT 7\r\x01MSGID: 2:240/1 6a1b2c3d\r";
  // Strings with a NUL inside are built with an explicit length, as the NUL would otherwise end
  // them. In the last row the text Hi has no CR and gets one, since SEEN-BY would otherwise run on
  // in the same line.
  const Case cases[] = {
      {"plain", {}, "Hello\r", "Hello\r"},
      {"empty text", {}, "", ""},
      {"a tosser's single NUL", {}, std::string(1, '\0'), ""},
      {"text to its first NUL", {}, std::string("Hi\r\0junk", 9), "Hi\r"},
      {"reply, pid, others in stored order",
       {{kSubfieldReplyId, 0, "2:240/5 1"}, {kSubfieldPid, 0, "Ed 1"}, {kSubfieldFtsKludge, 0, "TZUTC: 0100"},
        {kSubfieldFtsKludge, 0, "CHRS: LATIN-1 2"}},
       "Hi\r",
       "\x01REPLY: 2:240/5 1\r\x01PID: Ed 1\r\x01TZUTC: 0100\r\x01" "CHRS: LATIN-1 2\rHi\r"},
      // Found by fuzzing: a NUL in a subfield ended the module's text there,
      // so a notice quoted nothing below that kludge.
      {"a subfield to its first NUL",
       {{kSubfieldPid, 0, std::string("Ed 1\0junk", 9)}, {kSubfieldPath2D, 0, std::string("\0", 1)}},
       "Hi\r",
       "\x01PID: Ed 1\rHi\r\x01PATH: \r"},
      {"seen-by and path after the text",
       {{kSubfieldPath2D, 0, "240/1"}, {kSubfieldSeenBy2D, 0, "240/1 5"}},
       "Hi",
       "Hi\rSEEN-BY: 240/1 5\r\x01PATH: 240/1\r"},
  };
  for (const Case& c : cases) {
    HeaderRecord header = Netmail("Sysop", "Anna", "S");
    // The extra subfields go behind those of Netmail in the order of the row, which is therefore
    // their stored order.
    header.subfields.insert(header.subfields.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(ModuleTextOf(header, c.stored, ModuleHeaderOf(header, 2)), head + c.module) << c.name;
  }
  // Zones differ, both ends points: INTL with the zones, FMPT and TOPT.
  HeaderRecord header = WithSubfield(WithSubfield(Netmail("S", "A", "S"), kSubfieldOAddress, "1:105/42.3"),
                                     kSubfieldDAddress, "2:240/5");
  // FMPT 3 comes from the origin 1:105/42.3. The destination 2:240/5 has point 0, so no TOPT line
  // is expected.
  EXPECT_EQ(ModuleTextOf(header, "x\r", ModuleHeaderOf(header, 2)),
            "\x01INTL 2:240/5 1:105/42\r\x01" "FMPT 3\r\x01MSGID: 2:240/1 6a1b2c3d\rx\r");
}

TEST(JamNetmailTest, TheFingerprintIgnoresWhatTossersAndScreeningChange) {
  const HeaderRecord header = Netmail("Sysop", "Anna", "S");
  const std::uint64_t fingerprint = Fingerprint(header);
  HeaderRecord changed = header;
  // All of this can change while the message remains the same one: state bits, the read count, the
  // processing time, the place of its text and a Via line added on the way. If any of it entered
  // the fingerprint, a message already handled would look like a new one.
  changed.fixed.attribute |= kAttrSent | kAttrOrphan | kAttrDeleted;
  changed.fixed.timesRead = 3;
  changed.fixed.dateProcessed = 12345;
  changed.fixed.txtOffset = 999;
  changed.subfields.push_back({kSubfieldFtsKludge, 0, "Via 2:240/1"});
  EXPECT_EQ(Fingerprint(changed), fingerprint);
  // RewriteHeader can take the point off the destination, so 2:240/5.7 and 2:240/5 must give one
  // value. Net and node still count, as the row with 2:240/6.7 shows.
  EXPECT_EQ(Fingerprint(WithSubfield(header, kSubfieldDAddress, "2:240/5")), fingerprint);  // point removed

  const struct {
    const char* what;
    HeaderRecord header;
  } others[] = {
      {"sender", WithSubfield(header, kSubfieldSenderName, "Other")},
      {"receiver", WithSubfield(header, kSubfieldReceiverName, "Other")},
      {"subject", WithSubfield(header, kSubfieldSubject, "Other")},
      {"origin", WithSubfield(header, kSubfieldOAddress, "2:240/2")},
      {"destination", WithSubfield(header, kSubfieldDAddress, "2:240/6.7")},
      {"msgid", WithSubfield(header, kSubfieldMsgId, "2:240/1 00000001")},
  };
  // Each header differs from the first one in a single subfield, so a failure names the very field
  // that the fingerprint leaves out.
  for (const auto& other : others) EXPECT_NE(Fingerprint(other.header), fingerprint) << other.what;
  HeaderRecord later = header;
  later.fixed.dateWritten += 2;
  EXPECT_NE(Fingerprint(later), fingerprint);
}

// Two messages without a MSGID alike in every header field were one message
// to the fingerprint. Their bodies tell them apart; with a MSGID, the
// fingerprint is the header's alone, as records of earlier versions hold it.
TEST(JamNetmailTest, WithoutAMsgidTheFingerprintTakesTheBody) {
  HeaderRecord header = Netmail("Sysop", "Anna", "S");
  // The next two checks hold only for a header with a MSGID, so the test stops here if Netmail
  // ever ceases to add one.
  ASSERT_TRUE(header.Has(kSubfieldMsgId));
  EXPECT_EQ(Fingerprint(header, "Hello\r"), Fingerprint(header));
  EXPECT_EQ(Fingerprint(header, "Hello\r"), Fingerprint(header, "Other\r"));
  std::erase_if(header.subfields, [](const Subfield& subfield) { return subfield.loId == kSubfieldMsgId; });
  EXPECT_NE(Fingerprint(header, "Hello\r"), Fingerprint(header, "Other\r"));
  // The body is compared without its line feeds and only up to its first NUL: Hello with CR, with
  // CR LF, or with CR, NUL and stale bytes all give one value.
  EXPECT_EQ(Fingerprint(header, "Hello\r"), Fingerprint(header, "Hello\r\n"));
  EXPECT_EQ(Fingerprint(header, "Hello\r"), Fingerprint(header, std::string("Hello\r\0stale", 12)));
  // Without a MSGID, leaving out the body gives another value than passing it, so fingerprints
  // that are to be compared must all be made with the body.
  EXPECT_NE(Fingerprint(header, "Hello\r"), Fingerprint(header));
}

TEST(JamNetmailTest, ANoticeKeepsItsKludgesInSubfields) {
  MessageHeader header{};
  header.attr = ATTR_LOCAL | ATTR_KILL_SENT;
  std::strcpy(header.from, "ListGate");
  std::strcpy(header.to, "Carl");
  std::strcpy(header.subject, "NetMail bounced by 2:240/1");
  header.orig = {2, 240, 1, 0};
  header.dest = {2, 240, 5, 3};
  header.written = StampOfJamTime(1797242400);
  // The last NUL is added as a char, because one written inside the literal would not get into the
  // string.
  const std::string body = std::string("\x01INTL 2:240/5 2:240/1\r\x01TOPT 3\r\x01MSGID: 1:1/1 1\r\x01") +
                           "FLAGS DIR XYZ\r\x01" "CHRS: LATIN-1 2\rThe text\r@MSGID: quoted\r" + '\0';
  // The third argument becomes the serial of the MSGID and the fourth is the clock, which is not
  // needed here because the header has a written date. Origin 2:240/1 and serial 0x6761c2f0 give
  // the MSGID 2:240/1 6761c2f0, and the 1:1/1 1 in the body is dropped.
  const NewMessage notice = ComposeNotice(header, body, 0x6761c2f0, 0);
  // ComposeNotice adds the netmail type itself, as the module's word has no bit for it. DIR moves
  // from the FLAGS line into the attribute, while XYZ matches no header bit and stays in a FLAGS
  // subfield.
  EXPECT_EQ(notice.header.fixed.attribute, kAttrLocal | kAttrTypeNet | kAttrKillSent | kAttrDirect);
  EXPECT_EQ(notice.header.fixed.dateWritten, 1797242400u);
  // The addresses come from the header, point included, so the INTL and TOPT lines of the body
  // leave no subfield of their own.
  const std::vector<Subfield> expected = {
      {kSubfieldOAddress, 0, "2:240/1"},
      {kSubfieldDAddress, 0, "2:240/5.3"},
      {kSubfieldSenderName, 0, "ListGate"},
      {kSubfieldReceiverName, 0, "Carl"},
      {kSubfieldSubject, 0, "NetMail bounced by 2:240/1"},
      {kSubfieldMsgId, 0, "2:240/1 6761c2f0"},
      {kSubfieldFlags, 0, "XYZ"},
      {kSubfieldFtsKludge, 0, "CHRS: LATIN-1 2"},
  };
  EXPECT_EQ(notice.header.subfields, expected);
  // A line that starts with a plain @ instead of SOH is ordinary text and stays. The closing NUL
  // is not stored.
  EXPECT_EQ(notice.text, "The text\r@MSGID: quoted\r");

  NewMessage decoded;
  ASSERT_TRUE(DecodeNotice(EncodeNotice(notice), decoded));
  EXPECT_EQ(decoded.header, notice.header);
  EXPECT_EQ(decoded.text, notice.text);
  // A record cut to 80 bytes must be refused, not read as a notice with some fields missing. What
  // decoded holds after a refusal is not checked.
  EXPECT_FALSE(DecodeNotice(EncodeNotice(notice).substr(0, 80), decoded));
  EXPECT_EQ(fidonet::MsgIdSerial(notice.header.First(kSubfieldMsgId)), 0x6761c2f0u);
}

// A module hands names as it got them; a stranger's CR and SOH in a JAM
// name or subject is written out as a line by tools that export the base.
TEST(JamNetmailTest, ANoticesNamesAndSubjectShowTheirControlCharacters) {
  MessageHeader header{};
  std::strcpy(header.from, "List\x7fGate");
  std::strcpy(header.to, "Evil\r\x01INTL 1:1/1 2:2/2");
  std::strcpy(header.subject, "Hi\r\x01MSGID: 1:1/1 1\r\x01" "FLAGS CFM");
  header.orig = {2, 240, 1, 0};
  header.dest = {2, 240, 5, 0};
  const NewMessage notice = ComposeNotice(header, std::string("x\r") + '\0', 1, 0);
  EXPECT_EQ(notice.header.First(kSubfieldSenderName), "List@Gate");
  // Each control character turns into one @, so CR and SOH give two and the length stays the same.
  // The same goes for 0x7F in the sender's name above.
  EXPECT_EQ(notice.header.First(kSubfieldReceiverName), "Evil@@INTL 1:1/1 2:2/2");
  EXPECT_EQ(notice.header.First(kSubfieldSubject), "Hi@@MSGID: 1:1/1 1@@FLAGS CFM");
  // The serial 1 is padded to eight hex digits, and the MSGID text inside the subject has no
  // influence on it.
  EXPECT_EQ(notice.header.First(kSubfieldMsgId), "2:240/1 00000001");
  // The module's word is 0 here, so ComposeNotice sets Local on its own. FLAGS CFM in the subject
  // must not set a bit, because flags are read from the body.
  EXPECT_EQ(notice.header.fixed.attribute, kAttrLocal | kAttrTypeNet);
}

TEST(JamNetmailTest, ANoticeWithoutTheModulesDateTakesTheClock) {
  MessageHeader header{};
  header.orig = {2, 240, 1, 0};
  header.dest = {2, 240, 5, 0};
  const std::time_t now = 1797242400;
  // The written stamp is all zeros, which counts as no date. The clock value is expected after
  // JamTimeOfLocal, not as raw seconds, since JAM dates are wall-clock time.
  EXPECT_EQ(ComposeNotice(header, "x", 1, now).header.fixed.dateWritten, JamTimeOfLocal(now));
}

TEST(JamNetmailTest, ARewriteChangesTheWordsBitsAndThePointOnly) {
  HeaderRecord header = WithSubfield(Netmail("S", "A", "S", kAttrLocal | kAttrTypeNet | kAttrCrash | kAttrDirect),
                                     kSubfieldDAddress, "2:250/3.9@fidonet");
  // The word and the destination's point are what the module may change. kAttrTypeNet and
  // kAttrDirect have no bit in the word, so they have to be carried over from the old header or
  // every rewrite would lose them.
  const HeaderRecord marked = RewriteHeader(header, ATTR_LOCAL | ATTR_CRASH | ATTR_SENT | ATTR_ORPHAN, 9);
  EXPECT_EQ(marked.fixed.attribute, kAttrLocal | kAttrTypeNet | kAttrCrash | kAttrDirect | kAttrSent | kAttrOrphan);
  // Point 9 is the one already stored, so the subfields stay as they were.
  EXPECT_EQ(marked.subfields, header.subfields);
  const HeaderRecord readdressed = RewriteHeader(header, ATTR_LOCAL | ATTR_CRASH, 0);
  EXPECT_EQ(readdressed.fixed, header.fixed);
  // Point 0 removes only the .9 and keeps what follows it: 2:250/3.9@fidonet becomes
  // 2:250/3@fidonet.
  EXPECT_EQ(readdressed.First(kSubfieldDAddress), "2:250/3@fidonet");
  // Bits of the word the module cleared are cleared.
  EXPECT_EQ(RewriteHeader(header, ATTR_LOCAL, 9).fixed.attribute, kAttrLocal | kAttrTypeNet | kAttrDirect);
}

}  // namespace
}  // namespace listgate::jam
