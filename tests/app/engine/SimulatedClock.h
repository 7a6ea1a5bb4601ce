// A clock a test moves by hand: the engine's internal timers run on it at
// their own periods, one simulated millisecond at a time, on the test's thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "app/engine/EngineTimerSchedule.h"

namespace engine_test {

class SimulatedClock : public EngineTimerHost {
 public:
  using TimePoint = EngineTimerSchedule::Clock::time_point;

  TimePoint Now() const override { return now_; }
  void Attach(EngineTimerSchedule* schedule) override { schedules_.push_back(schedule); }
  void Detach(EngineTimerSchedule* schedule) override { std::erase(schedules_, schedule); }
  size_t AttachedCount() const { return schedules_.size(); }

  // Moves the time on by `span`: at each millisecond the schedules make
  // their due calls, then `each` (the test's other timers) runs.
  void Advance(std::chrono::milliseconds span, const std::function<void(TimePoint)>& each = {}) {
    for (auto ms = span.count(); ms > 0; --ms) {
      now_ += std::chrono::milliseconds(1);
      for (EngineTimerSchedule* schedule : std::vector<EngineTimerSchedule*>(schedules_))
        if (schedule->NextDue(now_) <= now_) schedule->RunDue(now_);
      if (each) each(now_);
    }
  }

 private:
  TimePoint now_{std::chrono::hours(1)};
  std::vector<EngineTimerSchedule*> schedules_;
};

}  // namespace engine_test
