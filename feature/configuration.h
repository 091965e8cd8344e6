// Configuration lines meant for the module, one call per line.
#ifndef LISTGATE_FEATURE_CONFIGURATION_H
#define LISTGATE_FEATURE_CONFIGURATION_H

#include <cstdint>

namespace listgate {

// words[1] is the keyword, words[2] onward its arguments; the array ends with
// an empty string. 0 when the keyword is known, 1 (already logged) when not.
std::uint16_t Configure(char** words);

// Whole-word match with ASCII letters compared without regard to case.
bool KeywordIs(const char* word, const char* keyword);

}  // namespace listgate

#endif  // LISTGATE_FEATURE_CONFIGURATION_H
