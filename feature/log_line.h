// Lines for the Host's log.
#ifndef LISTGATE_FEATURE_LOG_LINE_H
#define LISTGATE_FEATURE_LOG_LINE_H

#include <cstddef>

namespace listgate {

// Every log line is formatted into a buffer of this size; a longer line is cut.
inline constexpr std::size_t kLogLineSize = 120;

// Formats one line and passes it to the Host's log function, if there is one.
// The format is always one of the module's own templates.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace listgate

#endif  // LISTGATE_FEATURE_LOG_LINE_H
