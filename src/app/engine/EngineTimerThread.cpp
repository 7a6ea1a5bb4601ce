#include "app/engine/EngineTimerThread.h"

#include <algorithm>

EngineTimerThread::EngineTimerThread(Calls calls, int displayPeriodMs, int countdownPeriodMs)
    : calls_(std::move(calls)),
      displayPeriod_(std::max(displayPeriodMs, 1)),
      countdownPeriod_(std::max(countdownPeriodMs, 1)) {
  CreateThread("jex-timer");
}

EngineTimerThread::~EngineTimerThread() {
  {
    PlainLock lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  WaitForThread();
}

void EngineTimerThread::Wake() {
  {
    PlainLock lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

namespace {

// The tick after `due`; a tick that came late does not bunch up the next ones.
template <typename TimePoint, typename Duration>
TimePoint Next(TimePoint due, Duration period, TimePoint now) {
  return due + period > now ? due + period : now + period;
}

}  // namespace

int EngineTimerThread::Run() {
  auto nextDisplay = Clock::now() + displayPeriod_;
  auto nextCountdown = Clock::now() + countdownPeriod_;
  mutex_.lock();
  while (!stop_) {
    auto due = std::min(nextDisplay, nextCountdown);
    if (const std::optional<double> left = calls_.pulseLeft()) {
      due = std::min(due, Clock::now() + std::chrono::microseconds(static_cast<int64_t>(std::max(*left, 0.0) * 1e6)));
    }
    while (!stop_ && !woken_ && changed_.wait_until(mutex_, due) != std::cv_status::timeout) {
    }
    woken_ = false;
    if (stop_) break;
    mutex_.unlock();
    const auto now = Clock::now();
    calls_.endPulse();
    if (now >= nextDisplay) {
      calls_.displayTick();
      nextDisplay = Next(nextDisplay, displayPeriod_, now);
    }
    if (now >= nextCountdown) {
      calls_.countdownTick();
      nextCountdown = Next(nextCountdown, countdownPeriod_, now);
    }
    mutex_.lock();
  }
  mutex_.unlock();
  return 0;
}
