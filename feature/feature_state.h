// The module-wide state, one instance per loaded module.
//
// Zero when the library is loaded and never reset. The texts it owns (index
// paths, sysop name) live until the library is unloaded, except that a path
// whose file is missing when screening starts is released then.
#ifndef LISTGATE_FEATURE_FEATURE_STATE_H
#define LISTGATE_FEATURE_FEATURE_STATE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/records.h"

namespace listgate {

inline constexpr char kFeatureName[] = "ListGate";
inline constexpr char kVersion[] = "0.9a";
inline constexpr std::uint32_t kFeatureFlags = 9;
inline constexpr std::size_t kIndexSlots = 20;

// A heap text owned by the state; null while unset.
using OwnedText = std::unique_ptr<char[]>;

struct FeatureState {
  std::uint16_t kill = 0;
  std::uint16_t killSent = 0;
  std::uint16_t quiet = 0;
  std::uint16_t netmailSeen = 0;
  std::uint16_t indexCount = 0;  // slots of indexPaths in use
  OwnedText indexPaths[kIndexSlots];
  OwnedText sysopName;
  std::int32_t indexesChecked = 0;
  std::int32_t disabled = 0;
  char addressText[24] = {};
  std::uint16_t bounced = 0;
  std::uint16_t remapped = 0;
  LogFunction hostLog = nullptr;
};

FeatureState& State();

// A copy of text on the heap, or null when memory runs out.
OwnedText CopyText(const char* text);

}  // namespace listgate

#endif  // LISTGATE_FEATURE_FEATURE_STATE_H
