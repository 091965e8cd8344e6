#include "modulehost/log_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fidonet/fido_date.h"

namespace listgate::modulehost {
namespace {

constexpr std::string_view kProgramId = "LGAT";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens the log; a log that root had to create goes to its folder's owner.
int OpenLog(const std::string& path) {
  for (;;) {
    const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (created >= 0) {
      struct stat folder{};
      if (::geteuid() == 0 && ::stat(FolderOf(path).c_str(), &folder) == 0) {
        // Best effort: a log that stays root's is no worse than before.
        [[maybe_unused]] const int ignored = ::fchown(created, folder.st_uid, folder.st_gid);
      }
      return created;
    }
    if (errno != EEXIST) return -1;
    const int existing = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (existing >= 0 || errno != ENOENT) return existing;
    // Removed between the two calls (a log rotation): create it after all.
  }
}

}  // namespace

namespace {

// "DD Mon HH:MM:SS " for `now`: worked out once a second, not for each line
// (a run writes several lines per message, and localtime_r and snprintf
// cost more than the rest of the line together).
std::string_view StampOf(std::time_t now) {
  thread_local std::time_t stampedAt = 0;
  thread_local char stamp[32];
  thread_local std::size_t length = 0;
  if (length == 0 || now != stampedAt) {
    std::tm local{};
    localtime_r(&now, &local);
    const std::string_view month =
        fidonet::kMonthNames[local.tm_mon >= 0 && local.tm_mon < 12 ? static_cast<std::size_t>(local.tm_mon) : 0];
    const int written = std::snprintf(stamp, sizeof stamp, "%02d %.3s %02d:%02d:%02d ", local.tm_mday, month.data(),
                                      local.tm_hour, local.tm_min, local.tm_sec);
    length = written > 0 ? std::min(static_cast<std::size_t>(written), sizeof stamp - 1) : 0;
    stampedAt = now;
  }
  return {stamp, length};
}

std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Appends the line of `mark` and `text` (its line end already dropped).
void AppendLogLine(std::string& out, char mark, std::string_view text, std::time_t now) {
  if (static_cast<unsigned char>(mark) < 0x20) mark = ' ';
  out += mark;
  out += ' ';
  out += StampOf(now);
  out += kProgramId;
  out += ' ';
  const std::size_t textAt = out.size();
  out += text;
  std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(textAt), out.end(),
                  [](char c) { return c == '\r' || c == '\n'; }, ' ');
  out += '\n';
}

}  // namespace

std::string FormatLogLine(std::string_view line, std::time_t now) {
  line = WithoutLineEnd(line);
  std::string result;
  AppendLogLine(result, line.empty() ? ' ' : line.front(), line.empty() ? line : line.substr(1), now);
  return result;
}

LogFile::LogFile(const std::string& path) : path_(path) {
  fd_ = OpenLog(path);
  if (fd_ < 0) throw std::runtime_error("cannot open the log " + path + ": " + std::strerror(errno));
}

LogFile::~LogFile() {
  Flush();
  if (fd_ >= 0) ::close(fd_);
}

void LogFile::Write(std::string_view line) {
  line = WithoutLineEnd(line);
  if (line.empty()) {
    Write(' ', line);
  } else {
    Write(line.front(), line.substr(1));
  }
}

// The same line as Write(mark + text): a mark that is a line end leaves the
// line empty there, and the blank mark here.
void LogFile::Write(char mark, std::string_view text) {
  text = WithoutLineEnd(text);
  const std::time_t now = std::time(nullptr);
  if (held_) {
    const std::size_t at = waiting_.size();
    AppendLogLine(waiting_, mark, text, now);
    if (waiting_[at] == '!') alerts_.push_back(waiting_.substr(at));
    return;
  }
  std::string formatted;
  AppendLogLine(formatted, mark, text, now);
  if (formatted.front() == '!') alerts_.push_back(formatted);
  WriteOut(formatted);
}

void LogFile::Flush() {
  held_ = false;
  if (!waiting_.empty()) WriteOut(waiting_);
  waiting_.clear();
}

std::string LogFile::TakeHeld() { return std::exchange(waiting_, std::string()); }

void LogFile::WriteFormatted(const std::string& lines) {
  if (!lines.empty()) WriteOut(lines);
}

void LogFile::WriteOut(const std::string& formatted) {
  // A log that cannot be written (a full disk) must not stop the screening,
  // nor hide what the run did: the lines it loses go to standard error, after
  // one line that says why.
  std::size_t done = 0;
  while (done < formatted.size()) {
    const ssize_t written = ::write(fd_, formatted.data() + done, formatted.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      if (!failed_) {
        std::fprintf(stderr, "listgate: cannot write to the log %s (%s); its lines follow here\n", path_.c_str(),
                     std::strerror(error));
        failed_ = true;
      }
      std::fwrite(formatted.data() + done, 1, formatted.size() - done, stderr);
      std::fflush(stderr);
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace listgate::modulehost
