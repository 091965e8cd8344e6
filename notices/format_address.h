// Addresses and dates as notices show them.
#ifndef LISTGATE_NOTICES_FORMAT_ADDRESS_H
#define LISTGATE_NOTICES_FORMAT_ADDRESS_H

#include "host/records.h"

namespace listgate {

// "zone:net/node", with ".point" for a non-zero point. The text lives in the
// module-wide address buffer until the next call.
const char* FormatAddress(const NodeAddress* address);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_FORMAT_ADDRESS_H
