#include "app/engine/EngineTimerThread.h"

#include <algorithm>

EngineTimerThread::EngineTimerThread(Calls calls, int displayPeriodMs, int countdownPeriodMs)
    : calls_(std::move(calls)),
      displayPeriod_(std::max(displayPeriodMs, 1)),
      countdownPeriod_(std::max(countdownPeriodMs, 1)) {
  CreateThread();
}

EngineTimerThread::~EngineTimerThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  WaitForThread();
}

void EngineTimerThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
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
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    auto due = std::min(nextDisplay, nextCountdown);
    if (const std::optional<double> left = calls_.pulseLeft()) {
      due = std::min(due, Clock::now() + std::chrono::microseconds(static_cast<int64_t>(std::max(*left, 0.0) * 1e6)));
    }
    changed_.wait_until(lock, due, [this] { return stop_ || woken_; });
    woken_ = false;
    if (stop_) break;
    lock.unlock();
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
    lock.lock();
  }
  return 0;
}
