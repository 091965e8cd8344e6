// Runs a command line through the shell, its output captured in files.
#ifndef LISTGATE_TESTS_SUPPORT_RUN_PROCESS_H
#define LISTGATE_TESTS_SUPPORT_RUN_PROCESS_H

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace listgate::testing {

struct ProcessResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs `command` in `directory`; standard output and error land in files there.
inline ProcessResult RunIn(const std::string& directory, const std::string& command) {
  const std::string out = directory + "/.stdout", err = directory + "/.stderr";
  const int status = std::system(("cd '" + directory + "' && " + command + " >'" + out + "' 2>'" + err + "'").c_str());
  ProcessResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto outBytes = ReadBytes(out), errBytes = ReadBytes(err);
  result.out.assign(outBytes.begin(), outBytes.end());
  result.err.assign(errBytes.begin(), errBytes.end());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return result;
}

// The command line that starts the built listgate (under the build's
// emulator, if it has one).
inline std::string CommandPath() {
  const std::string emulator = LISTGATE_COMMAND_EMULATOR;
  return emulator.empty() ? std::string(LISTGATE_COMMAND_PATH) : emulator + " " + LISTGATE_COMMAND_PATH;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_RUN_PROCESS_H
