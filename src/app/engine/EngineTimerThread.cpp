/*
 * Runs an EngineTimerSchedule either on a thread of its own or, when a host is given, by attaching
 * the schedule to the host, which then drives it. The thread sleeps on a condition variable until
 * the schedule's next due time, a Wake or a stop. It runs the due calls with the mutex released,
 * so code they reach can take the mutex as Wake does.
 */
#include "app/engine/EngineTimerThread.h"

EngineTimerThread::EngineTimerThread(Calls calls, int displayPeriodMs, int countdownPeriodMs, EngineTimerHost* host)
    : host_(host),
      schedule_(std::move(calls), displayPeriodMs, countdownPeriodMs, host ? host->Now() : Clock::now()) {
  if (host_) {
    host_->Attach(&schedule_);
  } else {
    CreateThread("jex-timer");
  }
}

EngineTimerThread::~EngineTimerThread() {
  // With a host no thread was created, so leaving the host is all there is to do.
  if (host_) {
    host_->Detach(&schedule_);
    return;
  }
  {
    PlainLock lock(mutex_);
    // Set under the mutex, so the loop cannot miss it between its check and its wait.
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

// The loop holds the mutex from planning its sleep until the wait lets go of it.
std::chrono::milliseconds EngineTimerThread::GetSleepForTesting() {
  PlainLock lock(mutex_);
  // Zero whenever the loop is not in a planned sleep.
  if (!asleep_ || woken_ || stop_) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(sleepEnd_ - Clock::now());
}

int EngineTimerThread::Run() {
  // The loop holds the mutex at all times except while the schedule runs.
  mutex_.lock();
  while (!stop_) {
    const auto due = schedule_.NextDue(Clock::now());
    sleepEnd_ = due;
    asleep_ = true;
    // wait_until lets go of the mutex while it sleeps. A spurious wake-up before the due time
    // waits again, and a time-out, a Wake or a stop ends the wait.
    while (!stop_ && !woken_ && changed_.wait_until(mutex_, due) != std::cv_status::timeout) {
    }
    asleep_ = false;
    // Cleared so the next pass plans again and takes in the end of a new pulse.
    woken_ = false;
    if (stop_) break;
    // Released while the calls run, so a call that reaches Wake does not block on this thread's
    // lock.
    mutex_.unlock();
    schedule_.RunDue(Clock::now());
    mutex_.lock();
  }
  mutex_.unlock();
  return 0;
}
