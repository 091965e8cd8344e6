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

}  // namespace listgate
