/*
 * Reads a file at given offsets through the Win32 API, with failures handed on as errno values.
 * The regular-file check looks at the attributes, opens through the plain open, then asks the open
 * handle for its type and size. The handle is kept as an integer, and the destructor closes it.
 * Reads need a successful open first.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "nodelist/random_read_file.h"

#include <cerrno>
#include <cstring>

#include "platform/windows_error.h"

namespace listgate::nodelist {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Call it straight after the failing call, since a later API call may overwrite the thread's last
// error.
int LastError() { return platform::ErrnoOfWindowsError(::GetLastError()); }

}  // namespace

RandomReadFile::~RandomReadFile() {
  // INVALID_HANDLE_VALUE is -1 as well, so this value means nothing is open.
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

int RandomReadFile::Open(const std::string& path) {
  // No SECURITY_ATTRIBUTES: not inherited. Every share mode: a compile may
  // replace the file while it is read.
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return 0;
}

std::optional<std::string> RandomReadFile::OpenRegular(const std::string& path, std::int64_t& size) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int error = LastError();
    if (error == ENOENT) return "missing";
    return std::string("cannot be examined: ") + std::strerror(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "not a regular file";
  // Open has stored the handle by the time the checks below run, so their early returns leave
  // closing to the destructor.
  if (const int error = Open(path); error != 0) {
    if (error == ENOENT) return "missing";
    return std::string("cannot be opened: ") + std::strerror(error);
  }
  // A device or a pipe under the name ("NUL", "COM1") is no file.
  if (::GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK) return "not a regular file";
  LARGE_INTEGER bytes{};
  if (::GetFileSizeEx(AsHandle(handle_), &bytes) == 0) {
    return std::string("cannot be examined: ") + std::strerror(LastError());
  }
  size = bytes.QuadPart;
  return std::nullopt;
}

int RandomReadFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size, std::size_t& got) const {
  got = 0;
  while (got < size) {
    // A synchronous read at an OVERLAPPED offset starts there, as pread does.
    const std::uint64_t at = offset + got;
    // Built anew each round because the offset moves on; offset 0x100000010 splits into OffsetHigh
    // 1 and Offset 0x10.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFULL);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const std::size_t left = size - got;
    // ReadFile counts in a 32-bit DWORD, so a larger request goes in pieces of at most 1 GiB.
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD read = 0;
    if (::ReadFile(AsHandle(handle_), buffer + got, chunk, &read, &where) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;  // at or past the end
      return LastError();
    }
    if (read == 0) break;
    got += read;
  }
  return 0;
}

}  // namespace listgate::nodelist
