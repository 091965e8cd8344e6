// A stranger's names and subject as a notice shows them. A From or Subject
// may hold CR and SOH ("Evil\r\x01INTL 1:1/1 2:2/2"); copied as they stand
// into the notice's header and explanation they would start control lines
// of ours, which address and flag our notice as the stranger chose. Every
// control character is shown as "@" instead, as the SOH of a quoted control
// line is; ordinary names pass byte for byte.
#ifndef LISTGATE_NOTICES_SHOWN_NAMES_H
#define LISTGATE_NOTICES_SHOWN_NAMES_H

#include "moduleapi/records.h"

namespace listgate {

// A copy of the header whose from, to and subject have every byte below
// 0x20 and DEL (0x7F) before their NUL, within their widths, replaced by "@".
// Addresses, dates and attributes are copied as they are.
MessageHeader WithNamesShown(const MessageHeader& message);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_SHOWN_NAMES_H
