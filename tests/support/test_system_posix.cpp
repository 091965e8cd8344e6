// The test support's system seam on POSIX systems (Linux).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/test_system.h"

namespace listgate::testing {

std::string BuiltModulePath() { return LISTGATE_TEST_MODULE_PATH; }

std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "listgate-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

std::string MakeTempFile() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/nodexXXXXXX";
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) throw std::runtime_error("cannot create a temporary file");
  ::close(descriptor);
  return pattern;
}

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) throw std::runtime_error("localtime_r");
  return local;
}

long OpenFilesMark() {
  // open takes the lowest free number: with 0 to 4 in use the mark is 5, and a file left open at 5
  // makes it 6.
  const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(descriptor);
  return descriptor;
}

StdoutCapture::StdoutCapture() {
  // Text buffered earlier goes to the real output, not into the capture.
  std::fflush(stdout);
  char name[] = "/tmp/listgate-stdout-XXXXXX";
  file_ = mkstemp(name);
  if (file_ < 0) throw std::runtime_error("mkstemp");
  // The nameless file lives until its last descriptor closes, so nothing is left behind even after
  // a crash.
  unlink(name);
  saved_ = dup(1);
  dup2(file_, 1);
}

StdoutCapture::~StdoutCapture() {
  // Must come before descriptor 1 is restored, or buffered text would miss the capture.
  std::fflush(stdout);
  // What was captured, test failures among it, still reaches the real output.
  const std::string captured = Text();
  dup2(saved_, 1);
  if (!captured.empty()) {
    [[maybe_unused]] const ssize_t ignored = write(1, captured.data(), captured.size());
  }
  close(saved_);
  close(file_);
}

std::string StdoutCapture::Text() const {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  // pread leaves the file position alone. Descriptor 1 shares it with file_, so a plain read would
  // shift where the next print lands.
  for (ssize_t got; (got = pread(file_, buffer, sizeof buffer, offset)) > 0; offset += got) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace listgate::testing
