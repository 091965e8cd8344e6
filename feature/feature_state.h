// The module-wide state, one instance per loaded module.
//
// Zero when the library is loaded and never reset. The texts it owns (index
// paths, sysop name, the sysop's explanations) live until the library is
// unloaded, except that a path whose file is missing when screening starts is
// released then, and an explanation read again replaces the one before.
#ifndef LISTGATE_FEATURE_FEATURE_STATE_H
#define LISTGATE_FEATURE_FEATURE_STATE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "feature/address_pattern.h"
#include "moduleapi/records.h"
#include "notices/format_address.h"
#include "notices/text_template.h"

namespace listgate {

// The name the module reports to the Host, signs its notices with and
// prefixes its configuration lines with.
inline constexpr char kFeatureName[] = "ListGate";
// The version its banner shows: the banner Hosts' users have always seen,
// kept as it is whatever the version of the project.
inline constexpr char kBannerVersion[] = "0.9a";
// The value the module reports in InitBlock::flags (bits 0 and 3). What the
// bits mean is the Host's own business; the module only reports them.
inline constexpr std::uint32_t kFeatureFlags = 9;
inline constexpr std::size_t kIndexSlots = 20;
inline constexpr std::size_t kExemptSlots = 64;
// MaxAge takes whole days from 1 to this (ten years).
inline constexpr unsigned kMaxAgeLimit = 3650;

// A heap text owned by the state; null while unset.
using OwnedText = std::unique_ptr<char[]>;

struct FeatureState {
  bool kill = false;          // Kill: the Host deletes a message once its notice is stored
  bool killSent = false;      // KillSent: notices carry the KillSent attribute
  bool quiet = false;         // Quiet: no per-message, readdressing or summary line in the log
  bool netmailSeen = false;   // a message was screened: the summary is due at the end
  std::uint16_t indexCount = 0;  // slots of indexPaths in use; emptying a slot does not lower it
  OwnedText indexPaths[kIndexSlots];
  OwnedText sysopName;
  bool indexesChecked = false;  // the start of screening has run
  bool disabled = false;        // no index configured: screening is off for the run
  std::uint16_t maxAgeDays = 0;  // MaxAge; 0: the indexes' age is not looked at
  bool suspended = false;        // an index older than MaxAge: every message passes, for the run
  std::uint16_t exemptCount = 0;  // slots of exempt in use
  AddressPattern exempt[kExemptSlots] = {};
  TextTemplate returnText;   // ReturnText, ForwardText: the sysop's explanations, read at configuration
  TextTemplate forwardText;
  bool headerOnly = false;   // HeaderOnly: notices carry the message's control lines, not its text
  char addressText[kAddressTextSize] = {};  // the last address a notice formatted
  // Both counters are 16-bit and wrap from 65535 to 0, because the summary
  // line has always reported them so.
  std::uint16_t bounced = 0;
  std::uint16_t remapped = 0;
  LogFunction hostLog = nullptr;
};

FeatureState& State();

// A copy of text on the heap, or null when memory runs out.
OwnedText CopyText(const char* text);

}  // namespace listgate

#endif  // LISTGATE_FEATURE_FEATURE_STATE_H
