#include "compiler/list_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fidonet/ascii.h"

namespace listgate::compiler {
namespace {

int DayNumber(const std::string& extension) {
  if (extension.size() != 4 || extension[0] != '.') return -1;
  int day = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (extension[i] < '0' || extension[i] > '9') return -1;
    day = day * 10 + (extension[i] - '0');
  }
  return day;
}

}  // namespace

std::string ResolveListName(const std::string& name) {
  const std::filesystem::path path(name);
  if (path.extension() != ".*") return name;
  const std::string stem = path.stem().string();
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Every step with an error code: the throwing forms would end the program
  // with a message that names no list.
  std::error_code error;
  int bestDay = -1;
  std::filesystem::path best;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::filesystem::path candidate = entry->path();
    const int day = DayNumber(candidate.extension().string());
    std::error_code typeError;  // a name that cannot be examined is no candidate
    if (day > bestDay && fidonet::EqualsIgnoringCase(candidate.stem().string(), stem) &&
        entry->is_regular_file(typeError)) {
      bestDay = day;
      best = candidate;
    }
  }
  if (error) throw CompileError(name + ": cannot read the folder: " + error.message());
  if (bestDay < 0) throw CompileError(name + ": no file with a day number (" + stem + ".nnn) found");
  return best.string();
}

FileBytes ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CompileError(path + ": cannot read: " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw CompileError(path + ": cannot read: " + std::strerror(code));
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  FileBytes content(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, content.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int code = got < 0 ? errno : EIO;
      ::close(fd);
      throw CompileError(path + ": cannot read: " + std::strerror(code));
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return content;
}

}  // namespace listgate::compiler
