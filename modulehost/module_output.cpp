/*
 * Points descriptor 1 at a memory file while saved_ keeps the real output. Drain reads on from
 * offset read_ into partial_, cuts that at each newline and hands the lines to Take, which logs
 * them; the destructor drains once more before it restores descriptor 1.
 */
#include "modulehost/module_output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace listgate::modulehost {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

ModuleOutput::ModuleOutput(LogFile& log, bool echo) : log_(log), echo_(echo) {
  std::fflush(stdout);
  // The copy gets number 3 or higher, so it cannot land on a standard descriptor that happens to
  // be closed.
  saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0) return;
  capture_ = ::memfd_create("listgate-module-output", MFD_CLOEXEC);
  if (capture_ < 0 || ::dup2(capture_, STDOUT_FILENO) < 0) {
    if (capture_ >= 0) ::close(capture_);
    ::close(saved_);
    capture_ = saved_ = -1;
  }
}

ModuleOutput::~ModuleOutput() {
  Drain();
  if (!partial_.empty()) Take(partial_);
  if (saved_ < 0) return;
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  ::close(capture_);
}

void ModuleOutput::Drain() {
  if (capture_ < 0) return;
  std::fflush(stdout);
  char buffer[4096];
  for (;;) {
    // pread takes its own offset; the one descriptor 1 shares with capture_ stands after what was
    // written, where a plain read would find nothing.
    const ssize_t got = ::pread(capture_, buffer, sizeof buffer, static_cast<off_t>(read_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read_ += got;
    partial_.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    Take(std::string_view(partial_).substr(start, end - start));
  }
  // After "ab\ncd" start is 3, and "cd" waits for its newline.
  partial_.erase(0, start);
}

void ModuleOutput::Take(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  log_.Write(' ', line);
  if (echo_) WriteAll(saved_, std::string(line) + "\n");
}

}  // namespace listgate::modulehost
