/*
 * Runs the work through std::thread, joined at the latest by the destructor.
 */
#include "compiler/background_job.h"

#include <system_error>
#include <thread>

namespace listgate::compiler {

struct BackgroundJob::Thread {
  std::thread thread;
};

BackgroundJob::BackgroundJob(std::function<void()> work) : work_(std::move(work)) {
  try {
    thread_ = std::make_unique<Thread>();
    // The thread gets a copy, so work_ can still be called if starting it fails.
    thread_->thread = std::thread(work_);
  } catch (const std::system_error&) {
    thread_.reset();
    work_();
  }
}

BackgroundJob::~BackgroundJob() { Wait(); }

void BackgroundJob::Wait() {
  if (thread_ && thread_->thread.joinable()) thread_->thread.join();
}

}  // namespace listgate::compiler
