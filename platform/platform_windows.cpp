// The platform seam on Windows. Paths go to the "A" functions as the Host
// gave them: Windows reads them in the ANSI code page, as the Host's own file
// calls do, so a name with bytes above 127 finds the same file.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>
#include <ctime>

#include "platform/platform.h"

namespace listgate::platform {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// FILETIME counts 100 ns steps from 1601-01-01 UTC; time_t seconds from 1970.
constexpr std::int64_t kFileTimeAt1970 = 116444736000000000LL;
constexpr std::int64_t kFileTimeStepsPerSecond = 10000000LL;

}  // namespace

ReadOnlyFile::ReadOnlyFile(const char* path) noexcept {
  if (path == nullptr) return;
  // Every share mode: a nodelist compiler may write, rename or delete the
  // index while a Host has it open. No SECURITY_ATTRIBUTES: the handle is
  // not inherited by programs the Host starts. A folder does not open
  // (that needs FILE_FLAG_BACKUP_SEMANTICS), so it reads as no index at all.
  const HANDLE handle =
      ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  open_ = true;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (open_) ::CloseHandle(AsHandle(handle_));
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, unsigned char* buffer, std::size_t size) noexcept {
  if (!open_ || size > MAXDWORD) return false;
  // A synchronous handle read with an OVERLAPPED offset starts there, as
  // pread does; the handle's own file pointer, which nothing here uses, moves.
  // At or past the end of the file the read fails with ERROR_HANDLE_EOF.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFULL);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(size), &got, &at) == 0) return false;
  return got == size;
}

bool PathExists(const char* path) noexcept {
  return path != nullptr && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool ModifiedTime(const char* path, std::time_t& modified) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path == nullptr || ::GetFileAttributesExA(path, GetFileExInfoStandard, &data) == 0) return false;
  // A FILETIME fits in 63 bits until the year 30828.
  const auto steps = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
  modified = static_cast<std::time_t>((steps - kFileTimeAt1970) / kFileTimeStepsPerSecond);
  return true;
}

// The C runtime's localtime_s: tm first, then the time, and zero on success.
bool LocalTime(std::time_t when, std::tm& local) noexcept { return localtime_s(&local, &when) == 0; }

}  // namespace listgate::platform
