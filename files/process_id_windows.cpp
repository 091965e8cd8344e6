#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "files/process_id.h"

namespace listgate::files {

long OwnProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool ProcessIsGone(long id) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  // A process that has ended but whose handle someone still holds is gone too.
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

}  // namespace listgate::files
