// Runs procedures, sequences of waiting device calls, one after the other
// on a thread of its own, so that whoever posts them (a window) never waits
// for a unit. A procedure reports its progress and result itself (a window's
// procedures hand them to the GUI thread).
//
// CancelAll ends the running procedure's wait at once (its calls return
// kPodCancelled, its PodPause ends) and drops the queued ones; it returns
// once none runs, so the caller may then take the unit away.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/pod/PodCancel.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpThread.h"

class PodProcedureRunner final : private cpThread {
 public:
  using Procedure = std::function<void()>;

  // The thread's name: at most 15 characters. The thread starts with the
  // first procedure posted (many windows never run one).
  explicit PodProcedureRunner(const char* threadName);
  // Cancels what runs and waits for the thread.
  ~PodProcedureRunner();
  PodProcedureRunner(const PodProcedureRunner&) = delete;
  PodProcedureRunner& operator=(const PodProcedureRunner&) = delete;

  // Runs after every procedure posted before.
  void Post(Procedure procedure);
  // On the runner's own thread it only cancels and drops (a procedure
  // cannot wait for itself).
  void CancelAll();
  // No procedure runs or waits its turn.
  bool IsIdle() const;
  bool IsRunnerThread() const { return IsCallingThread(); }

 private:
  int Run() override;

  mutable PlainMutex mutex_;
  std::condition_variable changed_;
  std::deque<Procedure> queue_ JEX_GUARDED_BY(mutex_);
  bool running_ JEX_GUARDED_BY(mutex_) = false;
  bool stop_ JEX_GUARDED_BY(mutex_) = false;
  PodCancelToken cancel_;
  const char* threadName_;
  std::once_flag started_;
};
