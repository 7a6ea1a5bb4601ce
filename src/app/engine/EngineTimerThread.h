// The engine's own timers while no window drives it: the display tick, the
// reverse count-down and the one-shot end of a TTL pulse, on one thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <optional>

#include "core/util/PlainMutex.h"
#include "core/util/cpThread.h"

class EngineTimerThread final : public cpThread {
 public:
  struct Calls {
    std::function<void()> displayTick;
    std::function<void()> countdownTick;
    // Seconds until the pending pulse ends, if one is pending.
    std::function<std::optional<double>()> pulseLeft;
    std::function<void()> endPulse;
  };

  EngineTimerThread(Calls calls, int displayPeriodMs, int countdownPeriodMs);
  // Stops the loop and waits for it.
  ~EngineTimerThread();

  // A pulse started: look at its end again.
  void Wake();

  int Run() override;

 private:
  using Clock = std::chrono::steady_clock;

  Calls calls_;
  const std::chrono::milliseconds displayPeriod_;
  const std::chrono::milliseconds countdownPeriod_;
  PlainMutex mutex_;
  std::condition_variable_any changed_;
  bool stop_ JEX_GUARDED_BY(mutex_) = false;
  bool woken_ JEX_GUARDED_BY(mutex_) = false;
};
