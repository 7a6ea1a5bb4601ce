/*
 * Keeps when the display tick, the count-down tick and a pending pulse's end next fall due. Its
 * owner asks NextDue, sleeps until then and calls RunDue. Periods below 1 ms are raised to 1 ms.
 */
#include "app/engine/EngineTimerSchedule.h"

#include <algorithm>

EngineTimerSchedule::EngineTimerSchedule(Calls calls, int displayPeriodMs, int countdownPeriodMs,
                                         Clock::time_point start)
    : calls_(std::move(calls)),
      displayPeriod_(std::max(displayPeriodMs, 1)),
      countdownPeriod_(std::max(countdownPeriodMs, 1)),
      nextDisplay_(start + displayPeriod_),
      nextCountdown_(start + countdownPeriod_) {}

EngineTimerSchedule::Clock::time_point EngineTimerSchedule::NextDue(Clock::time_point now) const {
  auto due = std::min(nextDisplay_, nextCountdown_);
  // The pulse end counts only while one is pending. A negative remainder is treated as due now,
  // and 0.25 s becomes now plus 250000 us.
  if (const std::optional<double> left = calls_.pulseLeft()) {
    due = std::min(due, now + std::chrono::microseconds(static_cast<int64_t>(std::max(*left, 0.0) * 1e6)));
  }
  return due;
}

namespace {

// The tick after `due`.
template <typename TimePoint, typename Duration>
TimePoint Next(TimePoint due, Duration period, TimePoint now) {
  // A tick more than one period late restarts from now rather than catching up. Period 100 ms, due
  // 1000, now 1350 gives 1450, not 1100.
  return due + period > now ? due + period : now + period;
}

}  // namespace

void EngineTimerSchedule::RunDue(Clock::time_point now) {
  // Called on every run, so endPulse itself must leave a pulse not yet due, or no pulse at all,
  // alone.
  calls_.endPulse();
  if (now >= nextDisplay_) {
    calls_.displayTick();
    nextDisplay_ = Next(nextDisplay_, displayPeriod_, now);
  }
  if (now >= nextCountdown_) {
    calls_.countdownTick();
    nextCountdown_ = Next(nextCountdown_, countdownPeriod_, now);
  }
}
