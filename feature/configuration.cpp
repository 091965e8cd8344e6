#include "feature/configuration.h"

#include <cstring>
#include <new>

#include "feature/feature_state.h"
#include "feature/log_line.h"
#include "host/entry_points.h"

namespace listgate {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void AddIndexPath(const char* path) {
  FeatureState& state = State();
  if (state.indexCount >= kIndexSlots) {
    // The slots are full: the line is dropped, never stored past them.
    // %u, not %zu: the format attribute of a Windows build checks against
    // the C runtime's printf, which has no z.
    LogLine("!Too many Nodelist lines (%u at most), ignored: %s", static_cast<unsigned>(kIndexSlots), path);
    return;
  }
  OwnedText copy = CopyText(path);
  if (!copy) {
    LogLine("!Out of memory, Nodelist line ignored: %s", path);
    return;
  }
  state.indexPaths[state.indexCount] = std::move(copy);
  ++state.indexCount;
}

// Joins the words of one SysopName line onto the name so far, with single
// blanks. The new text is built whole before it replaces the old one, so a
// failed allocation leaves the name as it was.
void AddSysopWords(char** words) {
  FeatureState& state = State();
  std::size_t length = state.sysopName ? std::strlen(state.sysopName.get()) : 0;
  std::size_t added = 0;
  for (char** word = words; **word != '\0'; ++word) {
    length += (length > 0 ? 1 : 0) + std::strlen(*word);
    ++added;
  }
  if (added == 0) return;

  OwnedText joined(new (std::nothrow) char[length + 1]);
  if (!joined) {
    LogLine("!Out of memory, SysopName line ignored");
    return;
  }
  char* end = joined.get();
  const auto append = [&end](const char* text) {
    const std::size_t size = std::strlen(text);
    std::memcpy(end, text, size);
    end += size;
  };
  if (state.sysopName) append(state.sysopName.get());
  for (char** word = words; **word != '\0'; ++word) {
    if (end != joined.get()) *end++ = ' ';
    append(*word);
  }
  *end = '\0';
  state.sysopName = std::move(joined);
}

}  // namespace

bool KeywordIs(const char* word, const char* keyword) {
  for (; *word != '\0' && *keyword != '\0'; ++word, ++keyword) {
    if (AsciiLower(*word) != AsciiLower(*keyword)) return false;
  }
  return *word == '\0' && *keyword == '\0';
}

std::uint16_t Configure(char** words) {
  FeatureState& state = State();
  const char* keyword = words[1];
  if (KeywordIs(keyword, "Nodelist")) {
    AddIndexPath(words[2]);
  } else if (KeywordIs(keyword, "Kill")) {
    state.kill = true;
  } else if (KeywordIs(keyword, "KillSent")) {
    state.killSent = true;
  } else if (KeywordIs(keyword, "Quiet")) {
    state.quiet = true;
  } else if (KeywordIs(keyword, "SysopName")) {
    AddSysopWords(words + 2);
  } else {
    LogLine("!Unknown keyword: \"%s %s\"\n", kFeatureName, keyword);
    return CONFIG_UNKNOWN_KEYWORD;
  }
  return CONFIG_ACCEPTED;
}

}  // namespace listgate
