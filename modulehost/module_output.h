// What a module prints on standard output: its banner at FEATUREINIT, and
// warnings that its log lines say as well. That is talk for a console; from
// cron every line on standard output mails the sysop, on every run. While a
// ModuleOutput lives, standard output (descriptor 1) goes into an unnamed
// file in memory; Drain() moves what arrived into the log as " " lines (the
// least of the marks: the module says what matters in its own log lines) and,
// when asked to echo, onto the real standard output, one line each, with the
// module's CR LF made LF.
#ifndef LISTGATE_MODULEHOST_MODULE_OUTPUT_H
#define LISTGATE_MODULEHOST_MODULE_OUTPUT_H

#include <string>

#include "modulehost/log_file.h"

namespace listgate::modulehost {

class ModuleOutput {
 public:
  // When standard output cannot be redirected (closed, or no memory file),
  // the module's output goes where it would have gone.
  ModuleOutput(LogFile& log, bool echo);
  ~ModuleOutput();  // drains, and puts standard output back
  ModuleOutput(const ModuleOutput&) = delete;
  ModuleOutput& operator=(const ModuleOutput&) = delete;

  void Drain();

 private:
  void Take(std::string_view line);

  LogFile& log_;
  bool echo_;
  int saved_ = -1;    // the real standard output
  int capture_ = -1;  // the memory file standing in for it
  long long read_ = 0;
  std::string partial_;  // a line not ended yet
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_MODULE_OUTPUT_H
