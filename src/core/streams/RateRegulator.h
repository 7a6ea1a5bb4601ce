// The sample clock of one data stream. Devices deliver samples in bursts, so
// a sample's arrival says little about when it was taken: the regulator
// stamps each event one period after the previous one and steers the period,
// once per window of more than 10 s, so that the stamps follow the wall clock
// on average. A pause of 0.9 s or more resynchronises the clock to the wall
// time; a clock more than the lag limit ahead (10 s), or a window older than
// the window limit (100 s), restarts. Device classes may widen both limits.
#pragma once

#include <cstdint>

#include "core/util/cpHighTime.h"

class cpMutex;

class RateRegulator {
 public:
  // Where the wall time comes from; tests script it. Null means cpHighTime::Now.
  using Clock = cpHighTime (*)(void* context);

  explicit RateRegulator(Clock clock = nullptr, void* clockContext = nullptr);
  RateRegulator(const RateRegulator&) = delete;
  RateRegulator& operator=(const RateRegulator&) = delete;

  // Replaces the time source; the timing is not restarted (call Reset).
  void SetClock(Clock clock, void* clockContext);
  // The owner's lock (the stream's): Reset and SetRate take it, so a device
  // may call them from its own thread while the stream delivers.
  void SetLock(cpMutex* lock) { lock_ = lock; }

  // Nominal rate in samples per second. The period becomes 1/rate and a
  // window needs more than max(100, trunc(10 x rate)) events. A rate that is
  // not a positive finite number is refused (false) and nothing changes.
  bool SetRate(double samplesPerSecond);
  // Restarts the timing at the current wall time; the learnt period stays.
  void Reset();
  // How far the sample clock may run ahead of the wall clock, and how old a
  // measuring window may grow, before the timing restarts (seconds). Values
  // that are not positive finite numbers are refused (false).
  bool SetLagLimit(double seconds);
  bool SetWindowLimit(double seconds);
  double GetLagLimit() const { return lagLimit_; }
  double GetWindowLimit() const { return windowLimit_; }
  // The stamp of the next event. Called by the one delivering thread, under
  // the owner's lock.
  cpHighTime NextTimeStamp();

  double GetPeriod() const { return period_; }
  double GetAcceptedPeriod() const { return acceptedPeriod_; }
  int64_t GetMinimumWindowEvents() const { return minimumWindowEvents_; }
  bool IsFirstWindow() const { return firstWindow_; }
  double GetEventCount() const { return eventCount_; }

 private:
  cpHighTime ReadClock() const { return clock_ ? clock_(clockContext_) : cpHighTime::Now(); }
  void ResetAt(const cpHighTime& now);
  // The three-term correction at the end of a window; false when the period
  // had to fall back and the timing was restarted.
  bool ControlStep(const cpHighTime& now, double elapsed);

  Clock clock_;
  void* clockContext_;
  cpMutex* lock_ = nullptr;

  double eventCount_ = 0;
  cpHighTime windowStart_;
  cpHighTime lastCall_;
  cpHighTime sampleClock_;
  cpHighTime controlTime_;  // zero until the first control step
  double previousError_ = 0;
  double errorSum_ = 0;
  bool firstWindow_ = true;
  double proportionalGain_ = 0.5;
  double integralGain_ = 0.01;
  double derivativeGain_ = 0.5;
  int64_t minimumWindowEvents_ = 100;
  double period_ = 1.0;
  double acceptedPeriod_ = 1.0;
  double stepFraction_ = 0.25;
  double lagLimit_ = 10.0;
  double windowLimit_ = 100.0;
};
