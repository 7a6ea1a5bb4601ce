// The engine's own timers while no window drives it: the display tick, the
// reverse count-down and the one-shot end of a TTL pulse, on one thread, or
// on a host's clock when one is given (then no thread runs).
#pragma once

#include <chrono>
#include <condition_variable>

#include "app/engine/EngineTimerSchedule.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpThread.h"

class EngineTimerThread final : public cpThread {
 public:
  using Calls = EngineTimerSchedule::Calls;

  EngineTimerThread(Calls calls, int displayPeriodMs, int countdownPeriodMs, EngineTimerHost* host = nullptr);
  // Stops the loop and waits for it (or leaves the host).
  ~EngineTimerThread();

  // A pulse started: look at its end again.
  void Wake();

  // How much longer the thread sleeps on the plan it made (0: it is awake,
  // woken or stopping, or runs on a host): from the moment this is seen, only
  // Wake or the plan's end ends that sleep (for tests).
  std::chrono::milliseconds GetSleepForTesting();

  int Run() override;

 private:
  using Clock = EngineTimerSchedule::Clock;

  EngineTimerHost* const host_;
  EngineTimerSchedule schedule_;  // the loop's (or the host's) alone
  PlainMutex mutex_;
  std::condition_variable_any changed_;
  bool stop_ JEX_GUARDED_BY(mutex_) = false;
  bool woken_ JEX_GUARDED_BY(mutex_) = false;
  bool asleep_ JEX_GUARDED_BY(mutex_) = false;
  Clock::time_point sleepEnd_ JEX_GUARDED_BY(mutex_);
};
