// An address as notices show it.
#ifndef LISTGATE_NOTICES_FORMAT_ADDRESS_H
#define LISTGATE_NOTICES_FORMAT_ADDRESS_H

#include <cstddef>

#include "moduleapi/records.h"

namespace listgate {

// Room for the longest address text, "65535:65535/65535.65535", and its NUL.
inline constexpr std::size_t kAddressTextSize = 24;

// Writes "zone:net/node", with ".point" for a non-zero point, into `text`,
// which the caller owns, and answers it.
const char* FormatAddress(const NodeAddress* address, char (&text)[kAddressTextSize]);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_FORMAT_ADDRESS_H
