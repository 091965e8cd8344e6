#include "feature/configuration.h"

#include <cstring>
#include <new>

#include "feature/address_pattern.h"
#include "feature/feature_state.h"
#include "feature/log_line.h"
#include "moduleapi/entry_points.h"
#include "notices/text_template.h"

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

// MaxAge: whole days, digits only, 1 to kMaxAgeLimit. Further words are
// ignored, as with every keyword.
std::uint16_t SetMaxAge(const char* value) {
  const std::size_t length = strnlen(value, 8);
  bool digits = length > 0 && length < 8;  // 7 digits at most: no overflow
  unsigned days = 0;
  for (std::size_t i = 0; digits && i < length; ++i) {
    digits = value[i] >= '0' && value[i] <= '9';
    if (digits) days = days * 10 + static_cast<unsigned>(value[i] - '0');
  }
  if (!digits || days == 0 || days > kMaxAgeLimit) {
    LogLine("!Bad MaxAge value \"%.40s\": whole days from 1 to %u expected", value, kMaxAgeLimit);
    return CONFIG_UNKNOWN_KEYWORD;
  }
  State().maxAgeDays = static_cast<std::uint16_t>(days);
  return CONFIG_ACCEPTED;
}

std::uint16_t RejectPattern(const char* word) {
  LogLine("!Bad Exempt pattern \"%.40s\": expected zone:net/node[.point], * and ? within parts", word);
  return CONFIG_UNKNOWN_KEYWORD;
}

// Exempt: every word a pattern, at least one. Every word is read before any
// is kept, so a line with a pattern that cannot be read adds none.
std::uint16_t AddExemptPatterns(char** words) {
  if (**words == '\0') return RejectPattern(*words);
  AddressPattern pattern;
  for (char** word = words; **word != '\0'; ++word) {
    if (!ReadAddressPattern(*word, pattern)) return RejectPattern(*word);
  }
  FeatureState& state = State();
  for (char** word = words; **word != '\0'; ++word) {
    if (state.exemptCount >= kExemptSlots) {
      LogLine("!Too many Exempt patterns (%u at most), ignored: %.40s", static_cast<unsigned>(kExemptSlots), *word);
      continue;
    }
    ReadAddressPattern(*word, state.exempt[state.exemptCount]);
    ++state.exemptCount;
  }
  return CONFIG_ACCEPTED;
}

// ReturnText, ForwardText: the file is read now, once. A file that cannot be
// read leaves the built-in text; one that had to be cut is used as cut.
void ReadExplanation(const char* keyword, const char* path, TextTemplate& text) {
  TextTemplate loaded;
  TemplateCut cut = TemplateCut::kWhole;
  switch (LoadTemplateFile(path, loaded, cut)) {
    case TemplateLoad::kUnreadable:
      text = TextTemplate{};
      LogLine("!%s file cannot be read, the built-in text is used: %s", keyword, path);
      return;
    case TemplateLoad::kOutOfMemory:
      LogLine("!Out of memory, %s line ignored: %s", keyword, path);
      return;
    case TemplateLoad::kRead:
      break;
  }
  text = std::move(loaded);
  if (cut == TemplateCut::kTooLong) {
    LogLine("!%s file longer than %u bytes, cut at a line end: %s", keyword,
            static_cast<unsigned>(kTemplateRoom), path);
  } else if (cut == TemplateCut::kFields) {
    LogLine("!%s fields may fill more than %u bytes, cut at a line end: %s", keyword,
            static_cast<unsigned>(kTemplateRoom), path);
  }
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
  } else if (KeywordIs(keyword, "MaxAge")) {
    return SetMaxAge(words[2]);
  } else if (KeywordIs(keyword, "Exempt")) {
    return AddExemptPatterns(words + 2);
  } else if (KeywordIs(keyword, "ReturnText")) {
    ReadExplanation("ReturnText", words[2], state.returnText);
  } else if (KeywordIs(keyword, "ForwardText")) {
    ReadExplanation("ForwardText", words[2], state.forwardText);
  } else if (KeywordIs(keyword, "HeaderOnly")) {
    state.headerOnly = true;
  } else {
    LogLine("!Unknown keyword: \"%s %s\"\n", kFeatureName, keyword);
    return CONFIG_UNKNOWN_KEYWORD;
  }
  return CONFIG_ACCEPTED;
}

}  // namespace listgate
