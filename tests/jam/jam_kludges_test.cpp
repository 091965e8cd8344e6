/*
 * Checks the conversion between JAM subfields and the kludge lines of a message text. Going out, a
 * header becomes a head that stands before the text and a tail that follows it. Coming back, a
 * text is split into body, subfields, attribute bits and addressing. The first test runs both
 * directions on the same rows; the later ones cover the order of the lines, flags that are header
 * bits, and odd input.
 */
#include "jam/jam_kludges.h"

#include <gtest/gtest.h>

#include "jam/jam_layout.h"

namespace listgate::jam {
namespace {

Subfield Sf(std::uint16_t loId, const std::string& data) { return Subfield{loId, 0, data}; }

struct LineCase {
  const char* name;
  Subfield subfield;
  const char* head;
  const char* tail;
};

TEST(JamKludgesTest, EachSubfieldAsItsLine) {
  // Some literals are split after \x01 because a hex escape takes in every hex digit that follows.
  // F and C are hex digits, so FLAGS and CHRS need the split; M, R, P and T are not.
  const LineCase cases[] = {
      {"MSGID", Sf(kSubfieldMsgId, "2:240/1 6a1b2c3d"), "\x01MSGID: 2:240/1 6a1b2c3d\r", ""},
      {"REPLY", Sf(kSubfieldReplyId, "2:240/5 11112222"), "\x01REPLY: 2:240/5 11112222\r", ""},
      {"PID", Sf(kSubfieldPid, "GoodEd 1.0"), "\x01PID: GoodEd 1.0\r", ""},
      {"FLAGS", Sf(kSubfieldFlags, "XMA HUB"), "\x01" "FLAGS XMA HUB\r", ""},
      {"TZUTCINFO", Sf(kSubfieldTzUtcInfo, "0100"), "\x01TZUTC: 0100\r", ""},
      {"FTSKLUDGE", Sf(kSubfieldFtsKludge, "CHRS: LATIN-1 2"), "\x01" "CHRS: LATIN-1 2\r", ""},
      {"SEENBY2D", Sf(kSubfieldSeenBy2D, "240/1 5"), "", "SEEN-BY: 240/1 5\r"},
      {"PATH2D", Sf(kSubfieldPath2D, "240/1"), "", "\x01PATH: 240/1\r"},
      {"names give no line", Sf(kSubfieldSenderName, "Sysop"), "", ""},
      {"addresses give no line", Sf(kSubfieldDAddress, "2:240/5.7"), "", ""},
  };
  for (const LineCase& c : cases) {
    HeaderRecord header;
    header.subfields = {c.subfield};
    const KludgeLines lines = KludgeLinesOf(header);
    EXPECT_EQ(lines.head, c.head) << c.name;
    EXPECT_EQ(lines.tail, c.tail) << c.name;
    // And back: the line becomes the subfield again, TZUTC as the kludge other
    // tools store (FTSKLUDGE "TZUTC: 0100").
    if (*c.head == '\0' && *c.tail == '\0') continue;
    // The head may stand behind the body here, since a line that starts with SOH is taken out
    // wherever it stands. SEEN-BY has no SOH and is recognised because no text follows it.
    const SplitText split = SplitKludges(std::string("Text\r") + c.head + c.tail);
    const Subfield expected =
        c.subfield.loId == kSubfieldTzUtcInfo ? Sf(kSubfieldFtsKludge, "TZUTC: 0100") : c.subfield;
    EXPECT_EQ(split.subfields, std::vector<Subfield>{expected}) << c.name;
    EXPECT_EQ(split.text, "Text\r") << c.name;
  }
}

TEST(JamKludgesTest, HeadLinesInAFixedOrderTailAfterTheText) {
  HeaderRecord header;
  header.fixed.attribute = kAttrDirect | kAttrPrivate;
  // The stored order differs from the order of the lines expected. Of the head lines, only the two
  // FTSKLUDGE entries depend on it: Via A stays before Via B.
  header.subfields = {Sf(kSubfieldPath2D, "240/1"), Sf(kSubfieldFtsKludge, "Via A"), Sf(kSubfieldSeenBy2D, "240/1"),
                      Sf(kSubfieldFlags, "XMA"),   Sf(kSubfieldMsgId, "m"),        Sf(kSubfieldFtsKludge, "Via B"),
                      Sf(kSubfieldPid, "p")};
  const KludgeLines lines = KludgeLinesOf(header);
  // Header bits and the FLAGS subfield share one line, with DIR from the bit before the stored
  // XMA. kAttrPrivate adds no word, as it has its place in the 16-bit word.
  EXPECT_EQ(lines.head, "\x01MSGID: m\r\x01PID: p\r\x01" "FLAGS DIR XMA\r\x01Via A\r\x01Via B\r");
  EXPECT_EQ(lines.tail, "SEEN-BY: 240/1\r\x01PATH: 240/1\r");
}

TEST(JamKludgesTest, FlagsLineOfHeaderBitsAlone) {
  HeaderRecord header;
  header.fixed.attribute = kAttrImmediate | kAttrCrash;  // Crash has its place in the FTS-0001 word
  EXPECT_EQ(KludgeLinesOf(header).head, "\x01" "FLAGS IMM\r");
  header.fixed.attribute = kAttrCrash;
  // With no flags word and no FLAGS subfield the line is left out altogether, not written empty.
  EXPECT_EQ(KludgeLinesOf(header).head, "");
}

TEST(JamKludgesTest, SplitATossedText) {
  const std::string text =
      "\x01INTL 2:240/5 1:100/1\r"
      "\x01" "FMPT 3\r"
      "\x01TOPT 7\r"
      "\x01MSGID:  1:100/1.3 abcd1234 \r"
      "\x01TZUTC: 0100\r"
      "\x01" "FLAGS DIR XMA IMM\r"
      "Hello,\r"
      "SEEN-BY: quoted inside the text stays\r"
      "Bye.\r"
      "SEEN-BY: 240/1 5\r"
      "\x01PATH: 100/1 240/1\r";
  const SplitText split = SplitKludges(text);
  // The first SEEN-BY line has Bye. below it and so belongs to the body; the second has only
  // control lines below it and becomes a subfield.
  EXPECT_EQ(split.text, "Hello,\rSEEN-BY: quoted inside the text stays\rBye.\r");
  // INTL, FMPT and TOPT go to the addressing and leave no subfield. The MSGID loses the blanks
  // around its value, and of DIR XMA IMM only XMA stays, because the other two are header bits.
  EXPECT_EQ(split.subfields, (std::vector<Subfield>{Sf(kSubfieldMsgId, "1:100/1.3 abcd1234"),
                                                    Sf(kSubfieldFtsKludge, "TZUTC: 0100"), Sf(kSubfieldFlags, "XMA"),
                                                    Sf(kSubfieldSeenBy2D, "240/1 5"),
                                                    Sf(kSubfieldPath2D, "100/1 240/1")}));
  EXPECT_EQ(split.attributes, kAttrDirect | kAttrImmediate);
  // Both ends must be there before they are dereferenced. INTL names the destination first, so net
  // 240 is the destination's and zone 1 the origin's.
  ASSERT_TRUE(split.addressing.intlDest && split.addressing.intlOrig);
  EXPECT_EQ(+split.addressing.intlDest->net, 240);  // + : a packed field, compared as a value
  EXPECT_EQ(+split.addressing.intlOrig->zone, 1);
  EXPECT_EQ(+split.addressing.fromPoint, 3);
  EXPECT_EQ(+split.addressing.toPoint, 7);
}

struct SplitCase {
  const char* name;
  const char* text;
  const char* body;
  std::vector<Subfield> subfields;
  std::uint32_t attributes;
};

TEST(JamKludgesTest, SplitOddLines) {
  // Crash is accepted from a FLAGS line although it is not written to one. In the SEEN-BY row the
  // line goes together with its own CR and the blank line keeps its CR, which leaves two CRs after
  // the a.
  const SplitCase cases[] = {
      {"FLAGS with a colon", "\x01" "FLAGS: CRA\rx\r", "x\r", {}, kAttrCrash},
      {"FLAGS of header bits only leaves no subfield", "\x01" "FLAGS DIR\r", "", {}, kAttrDirect},
      {"a FLAGSHIP kludge is no FLAGS line", "\x01" "FLAGSHIP 1\r", "", {Sf(kSubfieldFtsKludge, "FLAGSHIP 1")}, 0},
      {"CR LF endings: the LF goes with the kludge", "a\r\n\x01PID: x\r\nb\r", "a\r\nb\r", {Sf(kSubfieldPid, "x")}, 0},
      {"last line without CR", "a\r\x01Via x", "a\r", {Sf(kSubfieldFtsKludge, "Via x")}, 0},
      {"text without CR kept as it is", "no end", "no end", {}, 0},
      {"a bare SOH line is dropped", "\x01\ra\r", "a\r", {}, 0},
      {"SEEN-BY after the text, then a blank line", "a\rSEEN-BY: 1/1\r\r", "a\r\r", {Sf(kSubfieldSeenBy2D, "1/1")}, 0},
      {"empty", "", "", {}, 0},
  };
  for (const SplitCase& c : cases) {
    const SplitText split = SplitKludges(c.text);
    EXPECT_EQ(split.text, c.body) << c.name;
    EXPECT_EQ(split.subfields, c.subfields) << c.name;
    EXPECT_EQ(split.attributes, c.attributes) << c.name;
  }
}

}  // namespace
}  // namespace listgate::jam
