// The file system seam on Windows. Paths go to the "A" functions as given
// (the ANSI code page, as the Host's own file calls take them); a drive
// letter, backslashes and forward slashes all work. Errors come back as the
// errno values the rest of the tools know (platform/windows_error.h).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "files/file_system.h"
#include "files/windows_path.h"
#include "platform/windows_error.h"

namespace listgate::files {
namespace {

int LastError() { return platform::ErrnoOfWindowsError(::GetLastError()); }

// A replace that finds the old file held by another program (a Host, a
// nodelist reader, a virus scanner looking at the new file) is tried again
// for about a second before it is given up: most holders let go quickly.
constexpr int kReplaceAttempts = 6;
constexpr DWORD kReplacePauseMs = 200;

bool MayBeHeld(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE;
}

// Why Windows refused to replace the file at `path` with "access denied",
// which it answers both for a file it may not change and for one that is
// open: another program that opened it without sharing its deletion makes
// opening it for deleting fail with a sharing violation; one that shares its
// deletion (as listgate.dll does, for one lookup) still keeps Windows without
// POSIX rename semantics (and Wine) from replacing it. Only a read-only file
// is refused for what it is.
int WhyNotReplaced(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  const HANDLE handle = ::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return EBUSY;  // open, shared for deleting, but not replaceable while open
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : EACCES;
}

int WriteAll(HANDLE handle, std::span<const std::uint8_t> bytes, OVERLAPPED* at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data() + done, chunk, &written, at) == 0) return LastError();
    if (written == 0) return ENOSPC;
    done += written;
    if (at != nullptr) {
      const std::uint64_t next = ((std::uint64_t{at->OffsetHigh} << 32) | at->Offset) + written;
      at->Offset = static_cast<DWORD>(next & 0xFFFFFFFFULL);
      at->OffsetHigh = static_cast<DWORD>(next >> 32);
    }
  }
  return 0;
}

int Closed(HANDLE handle, int error) {
  if (::CloseHandle(handle) == 0 && error == 0) return LastError();
  return error;
}

// Opens an existing file for writing; sharing read and delete, as the
// files the tools make are shared.
HANDLE OpenForWriting(const std::string& path, DWORD access) {
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsNewFile final : public NewFile {
 public:
  explicit WindowsNewFile(HANDLE handle) : handle_(handle) {}
  ~WindowsNewFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  WindowsNewFile(const WindowsNewFile&) = delete;
  WindowsNewFile& operator=(const WindowsNewFile&) = delete;

  // No owners or Unix modes to give: the file takes its folder's permissions.
  int SetAccess(const FileAccess&) override { return 0; }
  int Write(std::span<const std::uint8_t> bytes) override { return WriteAll(handle_, bytes, nullptr); }
  int Sync() override { return ::FlushFileBuffers(handle_) != 0 ? 0 : LastError(); }
  int Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return Closed(handle, 0);
  }

 private:
  HANDLE handle_;
};

}  // namespace

int WindowsFileSystem::CreateNew(const std::string& path, unsigned, std::unique_ptr<NewFile>& file) {
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = std::make_unique<WindowsNewFile>(handle);
  return 0;
}

int WindowsFileSystem::Append(const std::string& path, std::span<const std::uint8_t> bytes) {
  const HANDLE handle = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return Closed(handle, WriteAll(handle, bytes, nullptr));
}

int WindowsFileSystem::Link(const std::string& from, const std::string& to) {
  return ::CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0 ? 0 : LastError();
}

int WindowsFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0 ? 0 : LastError();
}

int WindowsFileSystem::WriteAt(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const HANDLE handle = OpenForWriting(path, GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFULL);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return Closed(handle, WriteAll(handle, bytes, &at));
}

int WindowsFileSystem::Truncate(const std::string& path, std::uint64_t size) {
  const HANDLE handle = OpenForWriting(path, GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  const int error =
      ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(handle) != 0 ? 0 : LastError();
  return Closed(handle, error);
}

int WindowsFileSystem::Rename(const std::string& from, const std::string& to) {
  // One step, the old file or the new one under the name, never neither; on
  // the disk when it returns. A file that another program opened without
  // sharing its deletion cannot be replaced while it is open, nor, without
  // POSIX rename semantics, one that shares it: the old one then stays
  // whole, and the caller hears EBUSY.
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kReplacePauseMs);
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return 0;
    error = ::GetLastError();
    if (!MayBeHeld(error)) break;
  }
  if (error == ERROR_ACCESS_DENIED) return WhyNotReplaced(to);
  return platform::ErrnoOfWindowsError(error);
}

int WindowsFileSystem::Unlink(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0 ? 0 : LastError(); }

// The renames were written through (MOVEFILE_WRITE_THROUGH), and Windows
// opens no folder to flush it.
int WindowsFileSystem::SyncDirectory(const std::string&) { return 0; }

int WindowsFileSystem::SyncFile(const std::string& path) {
  // FlushFileBuffers wants a handle that may write.
  const HANDLE handle = OpenForWriting(path, GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return Closed(handle, ::FlushFileBuffers(handle) != 0 ? 0 : LastError());
}

// Flushing a whole volume takes an administrator: each file is flushed by
// itself instead (a folder has nothing to flush, see SyncDirectory).
int WindowsFileSystem::SyncFileSystem(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  return SyncFile(path);
}

int FileSystem::CheckWritableFolder(const std::string& path) {
  // The read-only attribute of a folder means nothing to Windows itself;
  // what the folder's permissions refuse shows in the first file made there.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

std::string FolderOf(const std::string& path) { return WindowsFolderOf(path); }

std::string InFolder(const std::string& folder, std::string_view name) { return WindowsInFolder(folder, name); }

std::string ErrorText(int error) {
  if (error == EBUSY) {
    return "another program has it open and does not let it be replaced (a tosser or nodelist reader?); the old "
           "file stays whole and in use: run this again when that program has closed it";
  }
  return std::strerror(error);
}

int SetModifiedTime(const std::string& path, long long seconds) {
  const HANDLE handle = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  // FILETIME counts 100 ns steps from 1601-01-01 UTC.
  const auto steps = static_cast<std::uint64_t>(seconds * 10000000LL + 116444736000000000LL);
  FILETIME written{};
  written.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFFULL);
  written.dwHighDateTime = static_cast<DWORD>(steps >> 32);
  return Closed(handle, ::SetFileTime(handle, nullptr, nullptr, &written) != 0 ? 0 : LastError());
}

int ReadRegularFile(const std::string& path, std::string& text) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  // A pipe or a device under the name is no file: never waited on.
  int error = ::GetFileType(handle) == FILE_TYPE_DISK ? 0 : EISDIR;
  char buffer[65536];
  while (error == 0) {
    DWORD got = 0;
    if (::ReadFile(handle, buffer, sizeof buffer, &got, nullptr) == 0) error = LastError();
    if (error != 0 || got == 0) break;
    text.append(buffer, got);
  }
  return Closed(handle, error);
}

}  // namespace listgate::files
