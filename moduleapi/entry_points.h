// The seven entry points a feature module exports, by name, with C linkage.
//
// A Host looks them up under these names (dlsym, GetProcAddress); on Windows
// also by export number, 1 to 7 in the order of kEntryPointNames
// (feature/listgate.def). All are plain C functions with the C calling
// convention (cdecl on 32-bit Windows). The module defines them in feature/. Calls come one at a time, in this order: FEATUREINIT once,
// FEATURECONFIG per configuration line, FEATURENETMSG per netmail message,
// FEATURETERM once, last. FEATURETOSSMSG, FEATURESCANMSG and FEATURE32BIT may
// come at any time and do nothing.
#ifndef LISTGATE_MODULEAPI_ENTRY_POINTS_H
#define LISTGATE_MODULEAPI_ENTRY_POINTS_H

#include <array>
#include <cstdint>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate {

using FeatureInitFunction = std::int32_t (*)(InitBlock*);
using FeatureConfigFunction = std::uint16_t (*)(ConfigBlock*);
using FeatureNetmailFunction = std::int32_t (*)(NetmailBlock*);
using FeatureTossFunction = std::int32_t (*)(void*);
using FeatureScanFunction = std::int32_t (*)(void*);
using FeatureTermFunction = std::int32_t (*)(void*);
using Feature32BitFunction = void (*)();

// In export-number order (1 to 7).
inline constexpr std::array<std::string_view, 7> kEntryPointNames = {
    "FEATUREINIT",    "FEATURECONFIG", "FEATURENETMSG", "FEATURETOSSMSG",
    "FEATURESCANMSG", "FEATURETERM",   "FEATURE32BIT",
};

// FEATURECONFIG's answers, a 16-bit word as the interface fixes it.
inline constexpr std::uint16_t CONFIG_ACCEPTED = 0;
inline constexpr std::uint16_t CONFIG_UNKNOWN_KEYWORD = 1;

}  // namespace listgate

#endif  // LISTGATE_MODULEAPI_ENTRY_POINTS_H
