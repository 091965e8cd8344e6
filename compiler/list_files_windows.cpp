// Reading the input lists on Windows: binary, every byte as it is on the
// disk (a CR LF list keeps its CRs, which the reader takes as the line end
// they are, and the CRC is computed over the bytes as FidoNet sends them).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "compiler/list_files.h"

#include <cerrno>
#include <cstring>

#include "platform/windows_error.h"

namespace listgate::compiler {
namespace {

// Closes the file on every way out.
class ReadHandle {
 public:
  explicit ReadHandle(const std::string& path)
      : handle_(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  ~ReadHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Up to `size` bytes; 0 or an errno value.
  int Read(char* buffer, std::size_t size, std::size_t& done) const {
    done = 0;
    while (done < size) {
      const std::size_t left = size - done;
      const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
      DWORD got = 0;
      if (::ReadFile(handle_, buffer + done, chunk, &got, nullptr) == 0) {
        return platform::ErrnoOfWindowsError(::GetLastError());
      }
      if (got == 0) break;
      done += got;
    }
    return 0;
  }

 private:
  HANDLE handle_;
};

[[noreturn]] void Fail(const std::string& path, int error) {
  throw CompileError(path + ": cannot read: " + std::strerror(error));
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) Fail(path, platform::ErrnoOfWindowsError(::GetLastError()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail(path, EISDIR);
  const ReadHandle file(path);
  if (!file.open()) Fail(path, platform::ErrnoOfWindowsError(::GetLastError()));
  LARGE_INTEGER size{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) Fail(path, EISDIR);
  if (::GetFileSizeEx(file.get(), &size) == 0) Fail(path, platform::ErrnoOfWindowsError(::GetLastError()));
  if (static_cast<unsigned long long>(size.QuadPart) > static_cast<std::size_t>(-1) / 2) Fail(path, EFBIG);
  FileBytes content(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  if (const int error = file.Read(content.data(), static_cast<std::size_t>(size.QuadPart), done); error != 0) {
    Fail(path, error);
  }
  if (done != static_cast<std::size_t>(size.QuadPart)) Fail(path, EIO);  // it shrank while read
  return content;
}

std::string ReadFileStart(const std::string& path, std::size_t limit) {
  const ReadHandle file(path);
  if (!file.open()) return {};
  std::string buffer(limit, '\0');
  std::size_t done = 0;
  file.Read(buffer.data(), buffer.size(), done);
  buffer.resize(done);
  return buffer;
}

}  // namespace listgate::compiler
