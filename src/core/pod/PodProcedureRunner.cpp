#include "core/pod/PodProcedureRunner.h"

#include <mutex>

PodProcedureRunner::PodProcedureRunner(const char* threadName) : threadName_(threadName) {}

PodProcedureRunner::~PodProcedureRunner() {
  CancelAll();
  {
    PlainLock lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  WaitForThread();
}

void PodProcedureRunner::Post(Procedure procedure) {
  {
    PlainLock lock(mutex_);
    queue_.push_back(std::move(procedure));
  }
  std::call_once(started_, [this] { CreateThread(threadName_); });
  changed_.notify_all();
}

// The waits go without the lock analysis, as the waits elsewhere.
void PodProcedureRunner::CancelAll() JEX_NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<std::mutex> lock(mutex_.native());
  queue_.clear();
  if (!running_) return;
  cancel_.Cancel();
  if (IsCallingThread()) return;  // the procedure ends by itself; the token is reset before the next
  changed_.wait(lock, [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return !running_; });
}

bool PodProcedureRunner::IsIdle() const {
  PlainLock lock(mutex_);
  return !running_ && queue_.empty();
}

int PodProcedureRunner::Run() JEX_NO_THREAD_SAFETY_ANALYSIS {
  PodCancelScope scope(cancel_);
  std::unique_lock<std::mutex> lock(mutex_.native());
  for (;;) {
    changed_.wait(lock, [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return 0;  // stopping, nothing left
    Procedure procedure = std::move(queue_.front());
    queue_.pop_front();
    // A cancel that came before this procedure was taken is not meant for it.
    cancel_.Reset();
    running_ = true;
    lock.unlock();
    procedure();
    procedure = nullptr;  // what it holds goes before anyone is told it ended
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}
