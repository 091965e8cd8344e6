// Work done beside the caller's: on a thread of its own where one can start,
// else at once on the caller's (then only the overlap is lost). One source
// file per kind of system: background_job.cpp (std::thread),
// background_job_windows.cpp (MinGW's win32 thread model has no std::thread).
#ifndef LISTGATE_COMPILER_BACKGROUND_JOB_H
#define LISTGATE_COMPILER_BACKGROUND_JOB_H

#include <functional>
#include <memory>

namespace listgate::compiler {

class BackgroundJob {
 public:
  // `work` must not throw: it keeps its own failures for the caller.
  explicit BackgroundJob(std::function<void()> work);
  // Waits for the work, if Wait was not called.
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Returns when the work is done.
  void Wait();

 private:
  struct Thread;
  std::function<void()> work_;
  std::unique_ptr<Thread> thread_;  // none: the work was done at once
};

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_BACKGROUND_JOB_H
