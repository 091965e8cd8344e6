#include "feature/screening.h"

#include <cstdio>

#include "feature/feature_state.h"
#include "feature/log_line.h"
#include "nodelist/index_search.h"
#include "notices/notice.h"
#include "platform/platform.h"

namespace listgate {
namespace {

// Runs once, at the first message: no index at all switches screening off for
// the run; an index file that is missing is reported and dropped.
void StartScreening() {
  FeatureState& state = State();
  if (state.indexCount == 0) {
    std::fputs("Error! No Nodelist defined!\n", stdout);
    state.disabled = true;
    return;
  }
  for (std::size_t slot = 0; slot < state.indexCount; ++slot) {
    OwnedText& path = state.indexPaths[slot];
    if (path && !platform::PathExists(path.get())) {
      std::printf("Error!  Nodelist index `%s' does not exist!\n", path.get());
      path.reset();
    }
  }
  state.indexesChecked = true;
}

// Some configured index holds an entry equal to the target: with point 0 the
// node itself, otherwise that very point.
bool AnyIndexLists(const NodeAddress& target) {
  const FeatureState& state = State();
  for (std::size_t slot = 0; slot < state.indexCount; ++slot) {
    const char* path = state.indexPaths[slot].get();
    if (path == nullptr) continue;
    NodeAddress copy = target;  // the search never changes it, but each file gets a fresh one
    if (nodelist::FindInIndex(path, &copy, nodelist::CompareAddressKey) != -1) return true;
  }
  return false;
}

void LogAddress(const char* end, bool listed, const NodeAddress& address) {
  if (State().quiet) return;
  LogLine("@%s %s address %u:%u/%u", listed ? "listed" : "UNLISTED", end, unsigned{address.zone},
          unsigned{address.net}, unsigned{address.node});
}

// Crash mail between listed nodes to a point that no index lists goes to the
// point's boss node instead.
void ReaddressCrashToUnlistedPoint(NetmailBlock* block) {
  MessageHeader& header = *block->header;
  if ((header.attr & ATTR_CRASH) == 0 || header.dest.point == 0) return;
  const NodeAddress dest = header.dest;
  if (AnyIndexLists(dest)) return;

  FeatureState& state = State();
  ++state.remapped;
  header.dest.point = 0;
  block->action = ACTION_REWRITE;
  if (!state.quiet) {
    LogLine("!Remapped crash mail from %u:%u/%u.%u to %u:%u/%u", unsigned{dest.zone}, unsigned{dest.net},
            unsigned{dest.node}, unsigned{dest.point}, unsigned{dest.zone}, unsigned{dest.net},
            unsigned{dest.node});
  }
}

NoticeSettings NoticeSettingsOf(const FeatureState& state) {
  NoticeSettings settings;
  settings.senderName = kFeatureName;
  settings.sysopName = state.sysopName.get();
  settings.kill = state.kill;
  settings.killSent = state.killSent;
  return settings;
}

}  // namespace

bool IsListed(NodeAddress address) {
  address.point = 0;
  return AnyIndexLists(address);
}

std::int32_t ScreenNetmail(NetmailBlock* block) {
  FeatureState& state = State();
  if (state.disabled) return 0;
  if (!state.indexesChecked) {
    StartScreening();
    if (state.disabled) return 0;
  }
  if (block == nullptr || block->header == nullptr) return 0;
  MessageHeader& header = *block->header;
  if ((header.attr & ATTR_HOLD_FOR_PICKUP) != 0) return 0;

  state.netmailSeen = true;
  const bool origListed = IsListed(header.orig);
  LogAddress("orig", origListed, header.orig);
  const bool destListed = IsListed(header.dest);
  LogAddress("dest", destListed, header.dest);

  if (origListed && destListed) {
    ReaddressCrashToUnlistedPoint(block);
  } else if (origListed) {
    ++state.bounced;  // every notice begun counts, stored or not
    ReturnNotice(block, NoticeSettingsOf(state), state.addressText);
  } else if (destListed) {
    ++state.bounced;
    ForwardNotice(block, NoticeSettingsOf(state), state.addressText);
  } else {
    block->action = ACTION_DEST_UNLISTED | ACTION_UNLISTED;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace listgate
