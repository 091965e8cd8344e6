#include "feature/screening.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "feature/address_pattern.h"
#include "feature/feature_state.h"
#include "feature/log_line.h"
#include "nodelist/index_search.h"
#include "notices/format_address.h"
#include "notices/notice.h"
#include "platform/platform.h"

namespace listgate {
namespace {

constexpr long long kSecondsPerDay = 86400;

// The log line about a stale index, its path shortened from the left to what
// the line has room for, so that the line keeps its end.
void LogStaleIndex(const char* path, unsigned long days, unsigned maxAge) {
  const int fixed = std::snprintf(nullptr, 0, "!Nodelist index  is %lu days old (MaxAge %u): screening suspended",
                                  days, maxAge);
  const std::size_t room = kLogLineSize - 1 - static_cast<std::size_t>(fixed);
  const std::size_t length = std::strlen(path);
  const bool shortened = length > room;
  const char* shown = shortened ? path + length - (room - 3) : path;
  LogLine("!Nodelist index %s%s is %lu days old (MaxAge %u): screening suspended", shortened ? "..." : "", shown,
          days, maxAge);
}

// MaxAge: an index file older than that many whole days (by its modification
// time) suspends screening for the run, so that a stale nodelist never
// bounces good mail. The oldest such file is named. A file whose time cannot
// be told, or lies ahead, is not stale.
void CheckIndexAges() {
  FeatureState& state = State();
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return;
  const char* oldest = nullptr;
  long long oldestDays = 0;
  for (std::size_t slot = 0; slot < state.indexCount; ++slot) {
    const char* path = state.indexPaths[slot].get();
    std::time_t modified = 0;
    if (path == nullptr || !platform::ModifiedTime(path, modified)) continue;
    const long long seconds = static_cast<long long>(now) - static_cast<long long>(modified);
    const long long days = seconds < 0 ? 0 : seconds / kSecondsPerDay;
    if (days > state.maxAgeDays && (oldest == nullptr || days > oldestDays)) {
      oldest = path;
      oldestDays = days;
    }
  }
  if (oldest == nullptr) return;
  state.suspended = true;
  const unsigned long days = static_cast<unsigned long>(oldestDays);
  std::printf("Warning!  Nodelist index `%s' is %lu days old (MaxAge %u): screening suspended for this run\n",
              oldest, days, unsigned{state.maxAgeDays});
  std::fflush(stdout);  // no message of the run reaches the flush at its end
  LogStaleIndex(oldest, days, state.maxAgeDays);
}

// Runs once, at the first message: no index at all switches screening off for
// the run; an index file that is missing is reported and dropped; with MaxAge,
// a stale index suspends screening.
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
  if (state.maxAgeDays != 0) CheckIndexAges();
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

// Exempt: a pattern matches the address itself or its node.
bool IsExempt(const NodeAddress& address) {
  const FeatureState& state = State();
  NodeAddress node = address;
  node.point = 0;
  for (std::size_t slot = 0; slot < state.exemptCount; ++slot) {
    if (PatternMatches(state.exempt[slot], address) || PatternMatches(state.exempt[slot], node)) return true;
  }
  return false;
}

void LogAddress(const char* end, bool listed, const NodeAddress& address) {
  if (State().quiet) return;
  // Two of these lines a message: put together without a format.
  LogText line;
  line << (listed ? "@listed " : "@UNLISTED ") << end << " address " << unsigned{address.zone} << ":"
       << unsigned{address.net} << "/" << unsigned{address.node};
  line.Send();
}

// One end of the message: exempt (and then not looked up; the line names the
// address as it stands, point and all, since a pattern may name a point),
// else listed when some index lists its node.
bool Passes(const char* end, const NodeAddress& address) {
  if (IsExempt(address)) {
    if (!State().quiet) {
      char text[kAddressTextSize];
      LogLine("@exempt %s address %s", end, FormatAddress(&address, text));
    }
    return true;
  }
  const bool listed = IsListed(address);
  LogAddress(end, listed, address);
  return listed;
}

// Crash mail between listed nodes to a point that no index lists goes to the
// point's boss node instead.
void ReaddressCrashToUnlistedPoint(NetmailBlock* block) {
  MessageHeader& header = *block->header;
  if ((header.attr & ATTR_CRASH) == 0 || header.dest.point == 0) return;
  const NodeAddress dest = header.dest;
  if (IsExempt(dest) || AnyIndexLists(dest)) return;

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

// {nodelists} of the sysop's explanations: the index files searched, as
// configured, joined with ", " and cut to the field's width.
using NodelistsText = char[kNodelistsFieldWidth + 1];
const char* JoinNodelists(NodelistsText& text) {
  const FeatureState& state = State();
  std::size_t length = 0;
  text[0] = '\0';
  for (std::size_t slot = 0; slot < state.indexCount; ++slot) {
    const char* path = state.indexPaths[slot].get();
    if (path == nullptr) continue;
    const int added = std::snprintf(text + length, sizeof text - length, "%s%s", length > 0 ? ", " : "", path);
    if (added < 0) break;
    length += static_cast<std::size_t>(added);
    if (length >= sizeof text - 1) break;  // full: the field ends here
  }
  return text;
}

NoticeSettings NoticeSettingsOf(const FeatureState& state, NodelistsText& nodelists) {
  NoticeSettings settings;
  settings.senderName = kFeatureName;
  settings.sysopName = state.sysopName.get();
  settings.kill = state.kill;
  settings.killSent = state.killSent;
  settings.returnText = &state.returnText;
  settings.forwardText = &state.forwardText;
  if (state.returnText.text || state.forwardText.text) settings.nodelists = JoinNodelists(nodelists);
  settings.headerOnly = state.headerOnly;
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
  // A stale index: no lookup, no answer; the message passes as if both ends
  // were listed.
  if (state.suspended) return 0;
  const bool origListed = Passes("orig", header.orig);
  const bool destListed = Passes("dest", header.dest);

  if (origListed && destListed) {
    ReaddressCrashToUnlistedPoint(block);
  } else if (origListed) {
    ++state.bounced;  // every notice begun counts, stored or not
    NodelistsText nodelists;
    ReturnNotice(block, NoticeSettingsOf(state, nodelists), state.addressText);
  } else if (destListed) {
    ++state.bounced;
    NodelistsText nodelists;
    ForwardNotice(block, NoticeSettingsOf(state, nodelists), state.addressText);
  } else {
    block->action = ACTION_DEST_UNLISTED | ACTION_UNLISTED;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace listgate
