/*
 * Puts the text of a log line together on the stack, cut to 119 characters, and hands it to the
 * hostLog function held in the module-wide state. While none is set, the finished line is dropped.
 */
#include "feature/log_line.h"

#include <cstdarg>
#include <cstdio>

#include "feature/feature_state.h"

namespace listgate {

void LogLine(const char* format, ...) {
  char line[kLogLineSize];
  std::va_list arguments;
  va_start(arguments, format);
  // vsnprintf never writes past the buffer and always terminates the line.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (State().hostLog != nullptr) State().hostLog(line);
}

LogText& LogText::operator<<(const char* text) {
  while (*text != '\0' && length_ < kLogLineSize - 1) line_[length_++] = *text++;
  return *this;
}

LogText& LogText::operator<<(unsigned value) {
  char digits[16];
  std::size_t count = 0;
  // Digits come out lowest first and are written back in reverse: 240 is stored as 0, 4, 2.
  // Testing at the end gives 0 its one digit.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0 && length_ < kLogLineSize - 1) line_[length_++] = digits[--count];
  return *this;
}

void LogText::Send() {
  line_[length_] = '\0';
  if (State().hostLog != nullptr) State().hostLog(line_);
}

}  // namespace listgate
