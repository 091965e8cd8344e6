// GoogleTest's hook for a port of its own, used by the Windows builds only.
// They use MinGW's "win32" thread model, whose GCC 12 library has no
// std::mutex or std::condition_variable; GoogleTest's Notification (which
// only its own threading helpers use) is given here with a Win32 event.
#ifndef LISTGATE_GTEST_WIN32_THREADS_CUSTOM_PORT_H
#define LISTGATE_GTEST_WIN32_THREADS_CUSTOM_PORT_H

#define GTEST_HAS_NOTIFICATION_ 1

// Declared as <windows.h> does (which is not included: its macros would reach
// every test).
extern "C" {
struct _SECURITY_ATTRIBUTES;
__declspec(dllimport) void* __stdcall CreateEventA(_SECURITY_ATTRIBUTES*, int, int, const char*);
__declspec(dllimport) int __stdcall SetEvent(void*);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void*, unsigned long);
__declspec(dllimport) int __stdcall CloseHandle(void*);
}

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(nullptr, 1, 0, nullptr)) {}
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  ~Notification() { CloseHandle(event_); }
  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, 0xFFFFFFFFUL); }

 private:
  void* event_;
};

}  // namespace testing::internal

#endif  // LISTGATE_GTEST_WIN32_THREADS_CUSTOM_PORT_H
