// A change as an area kind writes it into its journal before carrying it out
// (files/intent_journal.h), so that the next run can finish it: the message's
// fingerprint and name, the action, and every notice as the area stores it
// (an opaque copy of the bytes the area writes). A second kind of entry says
// that an intent is done.
//
//   intent: 'I', u64 id, u64 fingerprint, u8 action, u32 attr, u16 dest point,
//           u16 name length, name, u16 notice count, per notice u32 size + bytes
//   done:   'D', u64 id
//
// Little-endian. Decoding checks every length against the bytes present.
#ifndef LISTGATE_MODULEHOST_CHANGE_INTENT_H
#define LISTGATE_MODULEHOST_CHANGE_INTENT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modulehost/area.h"

namespace listgate::modulehost {

struct ChangeIntent {
  std::uint64_t id = 0;
  std::uint64_t fingerprint = 0;
  std::string name;
  Action action = Action::kKeep;
  std::uint32_t attr = 0;
  std::uint16_t destPoint = 0;
  std::vector<std::string> notices;  // each as the area stores it
};

std::string EncodeIntent(const ChangeIntent& intent);
// The same bytes, appended to `out`, and how many they are.
void EncodeIntentInto(std::string& out, const ChangeIntent& intent);
std::size_t EncodedIntentSize(const ChangeIntent& intent);
std::string EncodeDone(std::uint64_t id);

// The intents of a journal that no "done" entry follows, in order; entries
// that cannot be read are skipped. `highestId` is the largest id seen.
std::vector<ChangeIntent> PendingIntents(const std::vector<std::string>& entries, std::uint64_t& highestId);

// Every intent of a journal, done or not.
std::vector<ChangeIntent> AllIntents(const std::vector<std::string>& entries);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_CHANGE_INTENT_H
