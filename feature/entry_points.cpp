// The seven exported entry points. Everything else in the library is hidden.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "feature/configuration.h"
#include "feature/feature_state.h"
#include "feature/log_line.h"
#include "feature/screening.h"
#include "host/records.h"

#define LISTGATE_EXPORT extern "C" __attribute__((visibility("default")))

using listgate::State;

LISTGATE_EXPORT void FEATURE32BIT() {}

LISTGATE_EXPORT std::int32_t FEATUREINIT(listgate::InitBlock* init) {
  State().hostLog = init->log;
  std::memcpy(init->featureName, listgate::kFeatureName, sizeof listgate::kFeatureName);
  init->flags = listgate::kFeatureFlags;
  std::printf("%s v%s - nodelist screening for netmail\r\n\r\n", listgate::kFeatureName,
              listgate::kBannerVersion);
  std::fflush(stdout);
  return 0;
}

LISTGATE_EXPORT std::uint16_t FEATURECONFIG(listgate::ConfigBlock* config) {
  return listgate::Configure(config->words);
}

LISTGATE_EXPORT std::int32_t FEATURENETMSG(listgate::NetmailBlock* block) {
  return listgate::ScreenNetmail(block);
}

LISTGATE_EXPORT std::int32_t FEATURETOSSMSG(void*) { return 0; }

LISTGATE_EXPORT std::int32_t FEATURESCANMSG(void*) { return 0; }

LISTGATE_EXPORT std::int32_t FEATURETERM(void*) {
  const listgate::FeatureState& state = State();
  if (state.netmailSeen && !state.quiet) {
    listgate::LogLine("!Remapped: %u Bounced: %u", static_cast<unsigned>(state.remapped),
                      static_cast<unsigned>(state.bounced));
  }
  std::fflush(stdout);
  return 0;
}
