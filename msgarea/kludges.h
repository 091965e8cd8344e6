// The control lines of a message text that carry its addressing (FTS-4001,
// FTS-0009): SOH INTL, SOH FMPT, SOH TOPT and SOH MSGID.
//
// Lines end with CR, LF or CR LF: tossers write CR, but a text with LF line
// ends keeps its addresses too. A line that starts with SOH is a control line.
#ifndef LISTGATE_MSGAREA_KLUDGES_H
#define LISTGATE_MSGAREA_KLUDGES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate::msgarea {

struct Kludges {
  std::optional<NodeAddress> intlDest;  // zone:net/node of INTL, points 0
  std::optional<NodeAddress> intlOrig;
  std::uint16_t fromPoint = 0;  // FMPT, 0 when absent
  std::uint16_t toPoint = 0;    // TOPT, 0 when absent
  std::string msgid;            // what follows "MSGID: ", empty when absent
};

Kludges ReadKludges(std::string_view text);

// The text with its TOPT line set to `point`: removed for point 0, changed
// otherwise (added, ending in CR, before the first line when there was none).
// Every other byte stays.
std::string WithDestPoint(std::string_view text, std::uint16_t point);

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_KLUDGES_H
