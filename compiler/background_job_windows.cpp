/*
 * Runs the work on a Win32 thread and keeps its handle open until the wait ends.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "compiler/background_job.h"

namespace listgate::compiler {
namespace {

DWORD WINAPI RunWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

}  // namespace

struct BackgroundJob::Thread {
  HANDLE handle = nullptr;
};

BackgroundJob::BackgroundJob(std::function<void()> work) : work_(std::move(work)) {
  // work_ stays where it is until the thread has been waited for.
  const HANDLE handle = ::CreateThread(nullptr, 0, RunWork, &work_, 0, nullptr);
  if (handle == nullptr) {
    // thread_ stays null on this path, so Wait returns at once.
    work_();
    return;
  }
  thread_ = std::make_unique<Thread>();
  thread_->handle = handle;
}

BackgroundJob::~BackgroundJob() { Wait(); }

void BackgroundJob::Wait() {
  if (!thread_) return;
  ::WaitForSingleObject(thread_->handle, INFINITE);
  ::CloseHandle(thread_->handle);
  // Without this, the destructor's Wait after an explicit one would use a closed handle.
  thread_.reset();
}

}  // namespace listgate::compiler
