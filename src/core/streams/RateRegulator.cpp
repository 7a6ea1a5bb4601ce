/*
 * Stamps events on a sample clock that advances by a steered period. NextTimeStamp checks, in
 * order, the window's age, the clock's lead over the wall time, the end of a measuring window and
 * the gap since the last call; at a window's end ControlStep turns the mean lead per event into a
 * new period. A reset puts the window start, last call and sample clock at the wall time and
 * clears the count and error terms, keeping the period.
 */
#include "core/streams/RateRegulator.h"

#include <cmath>

#include "core/streams/FpsPoints.h"
#include "core/util/cpMutex.h"

JEX_DATA_STORE_INSTANTIATE(FPSPointDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(FPSPointDataStore_base);

namespace {

constexpr double kWindowLength = 10.0;  // s: a window lasts longer than this
constexpr double kResyncGap = 0.9;      // s: a pause this long resynchronises
constexpr double kShortenOnLead = 0.9;
constexpr double kLowestPeriod = 0.9;   // x accepted period
constexpr double kHighestPeriod = 1.1;  // x accepted period
constexpr int64_t kFewestWindowEvents = 100;

double Seconds(const cpHighTime& t) { return t.ToDouble(); }

}  // namespace

RateRegulator::RateRegulator(Clock clock, void* clockContext) : clock_(clock), clockContext_(clockContext) {
  ResetAt(ReadClock());
}

void RateRegulator::SetClock(Clock clock, void* clockContext) {
  cpMutexLocker locker(lock_);
  clock_ = clock;
  clockContext_ = clockContext;
}

bool RateRegulator::SetRate(double samplesPerSecond) {
  if (!std::isfinite(samplesPerSecond) || samplesPerSecond <= 0) return false;
  cpMutexLocker locker(lock_);
  period_ = 1.0 / samplesPerSecond;
  acceptedPeriod_ = period_;
  // Example: 50 samples/s gives a period of 0.02 s and 500 window events; 5 samples/s would give
  // 50, raised to 100.
  const double events = std::trunc(samplesPerSecond * kWindowLength);
  minimumWindowEvents_ =
      events < static_cast<double>(kFewestWindowEvents) ? kFewestWindowEvents : static_cast<int64_t>(events);
  return true;
}

bool RateRegulator::SetLagLimit(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return false;
  cpMutexLocker locker(lock_);
  lagLimit_ = seconds;
  return true;
}

bool RateRegulator::SetWindowLimit(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return false;
  cpMutexLocker locker(lock_);
  windowLimit_ = seconds;
  return true;
}

void RateRegulator::Reset() {
  cpMutexLocker locker(lock_);
  ResetAt(ReadClock());
}

void RateRegulator::ResetAt(const cpHighTime& now) {
  windowStart_ = now;
  lastCall_ = now;
  sampleClock_ = now;
  eventCount_ = 0;
  errorSum_ = 0;
  previousError_ = 0;
}

bool RateRegulator::ControlStep(const cpHighTime& now, double elapsed) {
  controlTime_ = now;
  const double lead = Seconds(sampleClock_ - now);
  const double measuredPeriod = elapsed / eventCount_;
  const double stepLimit = stepFraction_ * measuredPeriod;
  const double meanLead = lead / eventCount_;
  // A mean lead beyond a quarter of the measured period moves the period by that quarter, without
  // the three-term sum or its clamp: 600 events in 12 s measure 0.02 s, so a clock 6 s behind
  // (mean -0.01) lengthens the period by 0.005.
  if (meanLead < -stepLimit) {
    period_ += stepLimit;
  } else if (meanLead > stepLimit) {
    period_ -= stepLimit;
  } else {
    const double change = meanLead - previousError_;
    previousError_ = meanLead;
    errorSum_ += meanLead;
    period_ -= proportionalGain_ * meanLead + integralGain_ * errorSum_ + derivativeGain_ * change;
    // Within that band the result is held to 0.9 to 1.1 times the last accepted period.
    if (period_ < kLowestPeriod * acceptedPeriod_)
      period_ = kLowestPeriod * acceptedPeriod_;
    else if (period_ > kHighestPeriod * acceptedPeriod_)
      period_ = kHighestPeriod * acceptedPeriod_;
  }
  if (period_ <= 0) {
    period_ = acceptedPeriod_;
    ResetAt(now);
    return false;
  }
  acceptedPeriod_ = period_;
  return true;
}

cpHighTime RateRegulator::NextTimeStamp() {
  const cpHighTime now = ReadClock();
  // Counted before the checks, so this event belongs to the window being tested.
  eventCount_ += 1;
  const double elapsed = Seconds(now - windowStart_);

  if (elapsed > windowLimit_) {
    ResetAt(now);
    return sampleClock_;
  }
  if (Seconds(sampleClock_ - now) > lagLimit_) {
    ResetAt(now);
    // The clock ran ahead, so the period shrinks by a tenth after the restart.
    period_ *= kShortenOnLead;
    return sampleClock_;
  }
  if (elapsed > kWindowLength && eventCount_ > static_cast<double>(minimumWindowEvents_)) {
    // While firstWindow_ is set the window is only measured, not corrected.
    if (!firstWindow_ && !ControlStep(now, elapsed)) return sampleClock_;
    // A window that ends while the flag is set starts the next one at the
    // last control time, so the following request restarts the timing.
    eventCount_ = 0;
    windowStart_ = controlTime_;
    firstWindow_ = false;
  }
  if (lastCall_ + kResyncGap <= now) {
    sampleClock_ = now;
    firstWindow_ = true;
  } else {
    sampleClock_ += period_;
  }
  lastCall_ = now;
  return sampleClock_;
}
