// The kludges a JAM header keeps in subfields, as the lines they would be in
// the text of a *.MSG message, and back.
//
//   subfield       line in a *.MSG text
//   MSGID          ^AMSGID: <data>
//   REPLYID        ^AREPLY: <data>
//   PID            ^APID: <data>
//   FLAGS          ^AFLAGS <data>  (with the words of header bits, below)
//   TZUTCINFO      ^ATZUTC: <data>
//   FTSKLUDGE      ^A<data>        (any other kludge, keyword kept)
//   SEENBY2D       SEEN-BY: <data> (no SOH; after the text)
//   PATH2D         ^APATH: <data>  (after the text and the SEEN-BY lines)
//
// ^A is SOH (0x01); every line ends with CR. INTL, FMPT and TOPT are never
// subfields: JAM keeps the addresses they give in OADDRESS and DADDRESS.
#ifndef LISTGATE_JAM_JAM_KLUDGES_H
#define LISTGATE_JAM_JAM_KLUDGES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jam/jam_records.h"
#include "moduleapi/records.h"

namespace listgate::jam {

struct KludgeLines {
  std::string head;  // before the text: one line per MSGID, REPLYID, PID, FLAGS, TZUTCINFO, FTSKLUDGE subfield
  std::string tail;  // after the text: the SEEN-BY lines, then the PATH lines
};

// The lines of `header`'s kludge subfields, each kind in stored order. The
// FLAGS line carries the words of the Attribute bits that have no place in
// the FTS-0001 word (jam/jam_attributes.h) before the FLAGS subfield's own
// words, and stands when either is there. Other subfields give no line.
KludgeLines KludgeLinesOf(const HeaderRecord& header);

// What the addressing lines of a *.MSG text said (FTS-4001).
struct AddressingLines {
  std::optional<NodeAddress> intlDest, intlOrig;  // zone:net/node of INTL, points 0
  std::uint16_t fromPoint = 0;                    // FMPT
  std::uint16_t toPoint = 0;                      // TOPT
};

struct SplitText {
  std::vector<Subfield> subfields;  // in the order their lines stood
  std::uint32_t attributes = 0;     // JAM bits named by words of FLAGS lines
  AddressingLines addressing;
  std::string text;  // every other line, byte for byte
};

// Takes a *.MSG style text apart into JAM subfields and the text JAM stores.
// A line is what ends at a CR (or the end); LF bytes at the start of a
// kludge line (of a CR LF ending) go with it.
//   * ^AMSGID:, ^AREPLY:, ^APID:, ^APATH: become MSGID, REPLYID, PID, PATH2D
//     with the keyword and the blanks around the data removed.
//   * ^AFLAGS (with or without a colon): words with a JAM bit go to
//     `attributes`, the rest to a FLAGS subfield when any remain.
//   * ^AINTL, ^AFMPT, ^ATOPT go to `addressing` and are dropped.
//   * Any other ^A line becomes FTSKLUDGE, SOH and surrounding blanks removed
//     and the keyword kept ("TZUTC: 0100", "Via ..."), as other JAM tools
//     store it and JAM readers look for it.
//   * SEEN-BY: lines become SEENBY2D only after the last line of text (a
//     quoted SEEN-BY line inside the text stays text).
SplitText SplitKludges(std::string_view text);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_KLUDGES_H
