#include "notices/format_address.h"

#include <cstdio>

#include "feature/feature_state.h"

namespace listgate {

const char* FormatAddress(const NodeAddress* address) {
  char* text = State().addressText;  // 24 bytes: "65535:65535/65535.65535" and the NUL
  const unsigned zone = address->zone, net = address->net, node = address->node, point = address->point;
  if (point != 0) {
    std::snprintf(text, sizeof State().addressText, "%u:%u/%u.%u", zone, net, node, point);
  } else {
    std::snprintf(text, sizeof State().addressText, "%u:%u/%u", zone, net, node);
  }
  return text;
}

}  // namespace listgate
