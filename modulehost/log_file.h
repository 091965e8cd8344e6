// The Host's log, shared with other programs: one line per event, appended,
// "<mark> DD Mon HH:MM:SS LGAT <text>".
#ifndef LISTGATE_MODULEHOST_LOG_FILE_H
#define LISTGATE_MODULEHOST_LOG_FILE_H

#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace listgate::modulehost {

// One log line for `line` as a module hands it over: the mark is its first
// character, the text the rest; a trailing line end is dropped, and any other
// CR or LF becomes a blank so that an event stays one line. Ends with "\n".
std::string FormatLogLine(std::string_view line, std::time_t now);

class LogFile {
 public:
  // Opens `path` for appending, creating it; throws std::runtime_error. A log
  // that root creates (a first run by hand, or from root's crontab) is given
  // to the owner and group of its folder: the mail user who runs every later
  // run could not open a log of root's, and every run would stop.
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends one line, mark first (see FormatLogLine). Each write() carries
  // whole lines, so that lines of programs sharing the log never mix. Lines
  // the log cannot take (a full disk) go to standard error instead.
  void Write(std::string_view line);
  // The same as Write(mark + text), without joining them first.
  void Write(char mark, std::string_view text);

  // While held, lines wait and go out together at Flush (the lines of one
  // message in one write()).
  void Hold() { held_ = true; }
  void Flush();
  // Hands over the lines held so far, formatted, and goes on holding; they go
  // out later through WriteFormatted, after what the run learnt meanwhile.
  std::string TakeHeld();
  // How many bytes of lines are held: where the lines held next begin.
  std::size_t HeldBytes() const { return waiting_.size(); }
  // Room for `bytes` of held lines, made at once rather than by growing
  // (each growth copies every line held so far).
  void ReserveHeld(std::size_t bytes) { waiting_.reserve(bytes); }
  void WriteFormatted(const std::string& lines);

  // The lines marked "!" written so far, formatted: what needs the sysop,
  // for a quiet run to show and nothing else.
  const std::vector<std::string>& Alerts() const { return alerts_; }

 private:
  void WriteOut(const std::string& lines);

  std::string path_;
  int fd_ = -1;
  bool held_ = false;
  bool failed_ = false;  // a write failed: standard error has been told
  std::string waiting_;
  std::vector<std::string> alerts_;
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_LOG_FILE_H
