// The seven exported entry points. Everything else in the library is hidden:
// on Linux by the visibility below and liblistgate.map, on Windows by
// listgate.def, which exports these seven and nothing else (the visibility
// attribute means nothing to a DLL).
//
// Nothing may throw across them: a Host is written in C and cannot catch it.
// The module allocates with nothrow forms and catches what the standard
// library may still throw where it uses it; should anything escape all the
// same, the entry point answers as it does for a failure.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "feature/configuration.h"
#include "feature/feature_state.h"
#include "feature/log_line.h"
#include "feature/screening.h"
#include "moduleapi/entry_points.h"
#include "moduleapi/records.h"

#define LISTGATE_EXPORT extern "C" __attribute__((visibility("default")))

namespace listgate {
namespace {

template <typename Answer, typename Body>
Answer Guarded(Answer onFailure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace
}  // namespace listgate

using listgate::Guarded;
using listgate::State;

LISTGATE_EXPORT void FEATURE32BIT() noexcept {}

LISTGATE_EXPORT std::int32_t FEATUREINIT(listgate::InitBlock* init) noexcept {
  // A thread's exception state (the C++ library's, behind every throw) is
  // made on its first use; under MinGW that takes the heap and aborts the
  // process if the heap is out. Made here, while memory is there, so that
  // the module's first std::bad_alloc on this thread can still be thrown.
  volatile const int pending = std::uncaught_exceptions();
  static_cast<void>(pending);
  State().hostLog = init->log;
  std::memcpy(init->featureName, listgate::kFeatureName, sizeof listgate::kFeatureName);
  init->flags = listgate::kFeatureFlags;
  std::printf("%s v%s - nodelist screening for netmail\r\n\r\n", listgate::kFeatureName,
              listgate::kBannerVersion);
  std::fflush(stdout);
  return 0;
}

LISTGATE_EXPORT std::uint16_t FEATURECONFIG(listgate::ConfigBlock* config) noexcept {
  return Guarded(listgate::CONFIG_UNKNOWN_KEYWORD, [config] { return listgate::Configure(config->words); });
}

LISTGATE_EXPORT std::int32_t FEATURENETMSG(listgate::NetmailBlock* block) noexcept {
  return Guarded(std::int32_t{0}, [block] { return listgate::ScreenNetmail(block); });
}

LISTGATE_EXPORT std::int32_t FEATURETOSSMSG(void*) noexcept { return 0; }

LISTGATE_EXPORT std::int32_t FEATURESCANMSG(void*) noexcept { return 0; }

LISTGATE_EXPORT std::int32_t FEATURETERM(void*) noexcept {
  const listgate::FeatureState& state = State();
  if (state.netmailSeen && !state.quiet) {
    listgate::LogLine("!Remapped: %u Bounced: %u", static_cast<unsigned>(state.remapped),
                      static_cast<unsigned>(state.bounced));
  }
  std::fflush(stdout);
  return 0;
}
