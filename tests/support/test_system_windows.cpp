// The test support's system seam on Windows.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "tests/support/test_system.h"

namespace listgate::testing {
namespace {

// The system's temporary folder, with its closing backslash.
std::string TempFolder() {
  char folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathA");
  return std::string(folder, length);
}

// ntdll's NtQuerySystemInformation, asked for SystemExtendedHandleInformation:
// every handle of every process, with the owner's full process id (the older
// class 16 keeps only its low 16 bits). Neither the class nor its layout is
// in the SDK headers, so the function is taken by name with a type of ours.
using QuerySystemInformation = LONG(WINAPI*)(ULONG informationClass, void* buffer, ULONG length, ULONG* needed);
constexpr ULONG kSystemExtendedHandleInformation = 64;
struct HandleEntry {
  void* object;
  ULONG_PTR processId;
  ULONG_PTR handleValue;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG handleAttributes;
  ULONG reserved;
};
struct HandleTable {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry entries[1];
};
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004UL);

}  // namespace

std::string BuiltModulePath() {
  char program[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) throw std::runtime_error("GetModuleFileNameA");
  std::string path(program, length);
  path.resize(path.find_last_of("\\/") + 1);
  return path + LISTGATE_TEST_MODULE_NAME;
}

std::string MakeTempFolder() {
  const std::string parent = TempFolder() + "listgate-test-" + std::to_string(::GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string folder = parent + std::to_string(::GetTickCount() + attempt);
    if (::CreateDirectoryA(folder.c_str(), nullptr) != 0) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

bool MakeFifo(const std::string&) { return false; }

std::string MakeTempFile() {
  char name[MAX_PATH];
  // Makes the file, empty, under a name no other file has.
  if (::GetTempFileNameA(TempFolder().c_str(), "ndx", 0, name) == 0) {
    throw std::runtime_error("cannot create a temporary file");
  }
  return name;
}

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  if (localtime_s(&local, &when) != 0) throw std::runtime_error("localtime_s");
  return local;
}

long OpenFilesMark() {
  const FARPROC address = ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
  if (address == nullptr) throw std::runtime_error("no NtQuerySystemInformation");
  const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(address));
  std::vector<unsigned char> buffer(1 << 16);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) throw std::runtime_error("NtQuerySystemInformation");
  const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
  const ULONG_PTR self = ::GetCurrentProcessId();
  long handles = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) handles += table->entries[i].processId == self ? 1 : 0;
  return handles;
}

// The C runtime's descriptors (msvcrt.dll's, shared by the test program and
// the module, which print through the same stdout).
StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  path_ = MakeTempFile();
  // Binary: what the module prints arrives as it printed it.
  file_ = ::_open(path_.c_str(), _O_RDWR | _O_BINARY | _O_TRUNC);
  if (file_ < 0) throw std::runtime_error("cannot open " + path_);
  saved_ = ::_dup(1);
  ::_dup2(file_, 1);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  // What was captured, test failures among it, still reaches the real output.
  const std::string captured = Text();
  ::_dup2(saved_, 1);
  if (!captured.empty()) {
    [[maybe_unused]] const int ignored = ::_write(1, captured.data(), static_cast<unsigned>(captured.size()));
  }
  ::_close(saved_);
  ::_close(file_);
  std::remove(path_.c_str());
}

std::string StdoutCapture::Text() const {
  // A reader of its own: descriptor 1 shares its file position with file_,
  // and reading through either would move the place the next print goes.
  std::ifstream in(path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace listgate::testing
