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

// A line put together piece by piece, for the lines of every message: the
// same text a format would give, without the formatter's cost (vsnprintf
// takes thousands of instructions for a short line). Cut, as LogLine's, at
// kLogLineSize - 1 characters.
class LogText {
 public:
  LogText& operator<<(const char* text);
  LogText& operator<<(unsigned value);
  // Passes the line to the Host's log function, if there is one.
  void Send();

 private:
  char line_[kLogLineSize];
  std::size_t length_ = 0;
};

}  // namespace listgate

#endif  // LISTGATE_FEATURE_LOG_LINE_H
