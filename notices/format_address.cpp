/*
 * Formats an address into the caller's array and returns that same array, so another call with it
 * overwrites the earlier text.
 */
#include "notices/format_address.h"

#include <cstdio>

namespace listgate {

const char* FormatAddress(const NodeAddress* address, char (&text)[kAddressTextSize]) {
  const unsigned zone = address->zone, net = address->net, node = address->node, point = address->point;
  if (point != 0) {
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", zone, net, node, point);
  } else {
    std::snprintf(text, sizeof text, "%u:%u/%u", zone, net, node);
  }
  return text;
}

}  // namespace listgate
