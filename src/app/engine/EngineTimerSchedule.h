// The engine's periodic calls and when each is due next: the display tick,
// the reverse count-down and the end of a pending TTL pulse. Whoever keeps
// the time runs it: the engine's timer thread, or a host (a test's clock).
#pragma once

#include <chrono>
#include <functional>
#include <optional>

class EngineTimerSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  struct Calls {
    std::function<void()> displayTick;
    std::function<void()> countdownTick;
    // Seconds until the pending pulse ends, if one is pending.
    std::function<std::optional<double>()> pulseLeft;
    std::function<void()> endPulse;
  };

  // The first ticks come one period after `start`.
  EngineTimerSchedule(Calls calls, int displayPeriodMs, int countdownPeriodMs, Clock::time_point start);

  // When the next tick, or the pending pulse's end, is due.
  Clock::time_point NextDue(Clock::time_point now) const;
  // Ends a pulse that is due and makes the ticks due at `now`; a tick that
  // came late does not bunch up the next ones.
  void RunDue(Clock::time_point now);

 private:
  Calls calls_;
  const std::chrono::milliseconds displayPeriod_;
  const std::chrono::milliseconds countdownPeriod_;
  Clock::time_point nextDisplay_;
  Clock::time_point nextCountdown_;
};

// Keeps the time of the engine's schedules in place of their thread (tests
// drive the real periods from a clock they move by hand).
class EngineTimerHost {
 public:
  virtual ~EngineTimerHost() = default;
  virtual EngineTimerSchedule::Clock::time_point Now() const = 0;
  // From Attach to Detach the host runs the schedule as its time goes on.
  virtual void Attach(EngineTimerSchedule* schedule) = 0;
  virtual void Detach(EngineTimerSchedule* schedule) = 0;
};
