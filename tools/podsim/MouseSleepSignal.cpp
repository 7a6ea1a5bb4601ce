/*
 * Generates one sample time at a time of two EEG channels and one EMG channel in microvolts,
 * following the stage of each hypnogram epoch. Next drives the rest: it redesigns the filters when
 * the rate changes, enters a new bout when the epoch passes the bout's end, and crossfades from
 * the levels in effect to newly drawn ones. It then sums shaped noise and per-cycle oscillators
 * for the EEG, and shapes and envelopes noise for the EMG. The last two functions turn microvolts
 * into the unit's limited 14-bit codes.
 */
#include "podsim/MouseSleepSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace podsim {

namespace {

constexpr double kPi = std::numbers::pi;
// Length of the raised-cosine crossfade from one bout's levels to the next.
constexpr double kRampSeconds = 1.0;
// Seconds of impulse response summed to find a noise shaper's variance.
constexpr double kResponseSeconds = 10.0;

// Random stream labels: one per use, so that adding a use changes no other.
constexpr uint64_t kLevelStream = 2;
// Channels 0 and 1 take labels 10 and 11, clear of the EMG's 20.
constexpr uint64_t kEegStream = 10;  // + channel
constexpr uint64_t kEmgStream = 20;

}  // namespace

void MouseSleepSignal::OnePole::Design(double cutoff, double rate) {
  alpha = 1.0 - std::exp(-2.0 * kPi * cutoff / rate);
}

// Second-order low-pass coefficients already divided by a0, so Step needs no normalizing; q sets
// the section's peaking, and b2 equals b0 by symmetry.
void MouseSleepSignal::Biquad::DesignLowPass(double cutoff, double rate, double q) {
  const double w = 2.0 * kPi * cutoff / rate;
  const double alpha = std::sin(w) / (2.0 * q);
  const double cosw = std::cos(w);
  const double a0 = 1.0 + alpha;
  b0 = (1.0 - cosw) / 2.0 / a0;
  b1 = (1.0 - cosw) / a0;
  b2 = b0;
  a1 = -2.0 * cosw / a0;
  a2 = (1.0 - alpha) / a0;
}

// A null hypnogram is replaced by Hypnogram::LightPhase from the same seed. Each oscillator gets
// its first cycle here, while the factor bounds are still 1 to 1, so these first cycles have
// factor 1.
MouseSleepSignal::MouseSleepSignal(std::shared_ptr<Hypnogram> hypnogram, uint64_t seed)
    : hypnogram_(hypnogram ? std::move(hypnogram) : Hypnogram::LightPhase(seed)),
      levelRandom_(SimRandom::Derive(seed, kLevelStream)) {
  for (int c = 0; c < 2; ++c) {
    eeg_[c].random.Seed(SimRandom::Derive(seed, kEegStream + c));
    StartCycle(eeg_[c].delta, eeg_[c].random, true);
    StartCycle(eeg_[c].theta, eeg_[c].random, false);
  }
  emg_.random.Seed(SimRandom::Derive(seed, kEmgStream));
}

// Restarts the time segment at the present signal time, so time continues without a jump at the
// new rate, then redesigns every filter and renormalizes its gain.
void MouseSleepSignal::SetRate(double rate) {
  segmentStart_ = time_.load();
  segmentSamples_ = 0;
  rate_ = rate;

  // Impulse-response length summed for the gains: 4000 samples at 400 per second.
  const auto responses = static_cast<int>(kResponseSeconds * rate);
  for (auto& channel : eeg_) {
    channel.backgroundHighPass.Design(0.5, rate);
    channel.backgroundLowPass.Design(30.0, rate);
    // Copies with zeroed state pass a unit impulse, leaving the live filters' state untouched. The
    // sum of the squared response is the variance the chain gives unit-variance white noise, so
    // 1/sqrt of it scales the output to unit variance.
    OnePole hp = channel.backgroundHighPass, lp = channel.backgroundLowPass;
    hp.state = lp.state = 0;
    double energy = 0;
    for (int n = 0; n < responses; ++n) {
      const double y = hp.HighPass(lp.LowPass(n == 0 ? 1.0 : 0.0));
      energy += y * y;
    }
    channel.backgroundGain = energy > 0 ? 1.0 / std::sqrt(energy) : 0.0;
  }

  emg_.highPass.Design(10.0, rate);
  // The two sections of a fourth-order Butterworth filter.
  const double cutoff = std::min(150.0, 0.45 * rate);
  // The cutoff, min(150, 0.45 x rate), stays below half the rate: at 200 samples per second it is
  // 90 Hz.
  emg_.lowPass[0].DesignLowPass(cutoff, rate, 0.54119610);
  emg_.lowPass[1].DesignLowPass(cutoff, rate, 1.30656296);
  OnePole hp = emg_.highPass;
  Biquad lp0 = emg_.lowPass[0], lp1 = emg_.lowPass[1];
  hp.state = lp0.z1 = lp0.z2 = lp1.z1 = lp1.z2 = 0;
  double energy = 0;
  for (int n = 0; n < responses; ++n) {
    const double y = lp1.Step(lp0.Step(hp.HighPass(n == 0 ? 1.0 : 0.0)));
    energy += y * y;
  }
  emg_.gain = energy > 0 ? 1.0 / std::sqrt(energy) : 0.0;
}

// Called at construction and whenever an oscillator's phase wraps, so each cycle gets its own
// frequency (delta log-uniform 0.6-3.5 Hz, theta uniform 6.2-8.8 Hz) and its own amplitude factor,
// drawn from the bounds DrawLevels last set for that rhythm.
void MouseSleepSignal::StartCycle(Oscillator& oscillator, SimRandom& random, bool delta) {
  if (delta) {
    oscillator.frequency = random.LogUniform(0.6, 3.5);
    oscillator.factor = random.Uniform(deltaFactorLow_, deltaFactorHigh_);
  } else {
    oscillator.frequency = random.Uniform(6.2, 8.8);
    oscillator.factor = random.Uniform(thetaFactorLow_, thetaFactorHigh_);
  }
}

MouseSleepSignal::Levels MouseSleepSignal::DrawLevels(SleepStage stage) {
  // Scaled for the application's default rules: asleep, the EEG's 0.5-4 Hz
  // band and the EMG's 50-150 Hz band stay well below 25 uV (mean absolute
  // value); awake, the EMG's band stays well above it.
  Levels levels;
  // Levels a stage does not set stay 0, so wake has no delta, non-REM has no theta, and only wake
  // has an envelope. Each stage sets only the factor bounds of the rhythm it carries; the other
  // bounds keep their last values.
  switch (stage) {
    case SleepStage::kWake: {
      const double total = levelRandom_.Uniform(3, 4.5);
      levels.theta = 0.8 * total;
      levels.background = 0.82 * total;
      levels.emg = levelRandom_.Uniform(55, 65);
      levels.envelopeDepth = 0.12;
      // The envelope's period and phase are drawn only in wake; other stages keep them, but their
      // depth is 0 once the crossfade ends.
      envelopePeriod_ = levelRandom_.Uniform(3, 8);
      envelopePhase_ = levelRandom_.Uniform(0, 2 * kPi);
      thetaFactorLow_ = 0.9;
      thetaFactorHigh_ = 1.1;
      break;
    }
    case SleepStage::kNonRem:
      levels.delta = levelRandom_.Uniform(15, 22);
      levels.background = levelRandom_.Uniform(2, 3);
      levels.emg = levelRandom_.Uniform(4, 8);
      deltaFactorLow_ = 0.85;
      deltaFactorHigh_ = 1.1;
      break;
    case SleepStage::kRem:
      levels.theta = levelRandom_.Uniform(6, 9);
      levels.background = levelRandom_.Uniform(1, 1.5);
      levels.emg = levelRandom_.Uniform(1.5, 3.5);
      thetaFactorLow_ = 0.85;
      thetaFactorHigh_ = 1.12;
      break;
  }
  return levels;
}

// Records where the bout containing `epoch` ends and when it began, then crossfades from the
// levels of the last sample to newly drawn ones.
void MouseSleepSignal::EnterBout(uint64_t epoch) {
  const Hypnogram::BoutPosition position = hypnogram_->BoutOfEpoch(epoch);
  const bool first = !inBout_;
  inBout_ = true;
  boutIndex_ = position.index;
  boutStage_ = position.bout.stage;
  boutEndEpoch_ = position.firstEpoch + position.bout.epochs;
  boutStartTime_ = static_cast<double>(position.firstEpoch) * hypnogram_->EpochSeconds();
  from_ = current_;
  to_ = DrawLevels(boutStage_);
  if (first) from_ = to_;  // the recording starts inside a bout, not at a transition
}

// Raised-cosine weight from from_ (at 0 s) to to_ (at kRampSeconds and after); negative times
// clamp to from_. At 0.25 s, w = 0.5 - 0.5 cos(pi/4), about 0.146.
MouseSleepSignal::Levels MouseSleepSignal::RampedLevels(double secondsIntoBout) const {
  if (secondsIntoBout >= kRampSeconds) return to_;
  const double r = std::clamp(secondsIntoBout / kRampSeconds, 0.0, 1.0);
  const double w = 0.5 - 0.5 * std::cos(kPi * r);
  auto mix = [w](double a, double b) { return a + (b - a) * w; };
  Levels levels;
  levels.theta = mix(from_.theta, to_.theta);
  levels.delta = mix(from_.delta, to_.delta);
  levels.background = mix(from_.background, to_.background);
  levels.emg = mix(from_.emg, to_.emg);
  levels.envelopeDepth = mix(from_.envelopeDepth, to_.envelopeDepth);
  return levels;
}

// The sample uses the phases before they advance. The shaped background noise and the cycle draws
// share the channel's random stream.
double MouseSleepSignal::NextEeg(EegChannel& channel, const Levels& levels, double rate) {
  const double noise = channel.random.Gaussian();
  double value = channel.backgroundHighPass.HighPass(channel.backgroundLowPass.LowPass(noise)) *
                 channel.backgroundGain * levels.background;
  value += levels.delta * channel.delta.factor * std::sin(2 * kPi * channel.delta.phase);
  value += levels.theta * channel.theta.factor * std::sin(2 * kPi * channel.theta.phase);
  for (int k = 0; k < 2; ++k) {
    Oscillator& oscillator = k == 0 ? channel.delta : channel.theta;
    oscillator.phase += oscillator.frequency / rate;
    // On a wrap the fractional phase is kept (1.02 becomes 0.02) and the next cycle is drawn, so
    // frequency and factor change only at cycle boundaries.
    if (oscillator.phase >= 1.0) {
      oscillator.phase -= std::floor(oscillator.phase);
      StartCycle(oscillator, channel.random, k == 0);
    }
  }
  return value;
}

// The envelope uses the time of the sample being produced. With depth 0 it is 1, and the EMG is
// the unit-variance shaped noise times levels.emg.
double MouseSleepSignal::NextEmg(const Levels& levels) {
  const double noise = emg_.random.Gaussian();
  const double shaped = emg_.lowPass[1].Step(emg_.lowPass[0].Step(emg_.highPass.HighPass(noise))) * emg_.gain;
  const double t = time_.load();
  const double envelope = 1.0 + levels.envelopeDepth * std::sin(2 * kPi * t / envelopePeriod_ + envelopePhase_);
  return shaped * levels.emg * envelope;
}

// The order matters: the rate comes first so the filters and time segment match, then the bout for
// the current time, then the levels and the channels, and time advances last.
void MouseSleepSignal::Next(double sampleRate, double microvolts[kMouseChannels]) {
  // A non-positive, NaN or infinite rate falls back to 400 samples per second.
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) sampleRate = 400;
  if (sampleRate != rate_) SetRate(sampleRate);

  const double t = time_.load();
  const uint64_t epoch = hypnogram_->EpochAt(t);
  // A new bout is entered on the first call and whenever the current epoch reaches the recorded
  // end.
  if (!inBout_ || epoch >= boutEndEpoch_) EnterBout(epoch);
  current_ = RampedLevels(t - boutStartTime_);

  microvolts[kEeg1] = NextEeg(eeg_[0], current_, sampleRate);
  microvolts[kEeg2] = NextEeg(eeg_[1], current_, sampleRate);
  microvolts[kEmg] = NextEmg(current_);

  currentStage_.store(static_cast<uint8_t>(boutStage_));
  ++segmentSamples_;
  sampleTimes_.fetch_add(1);
  // Time is recomputed from the segment start and a sample count instead of being accumulated, so
  // rounding does not drift: at 400 per second, 1000 samples after the start it is start + 2.5 s.
  time_.store(segmentStart_ + static_cast<double>(segmentSamples_) / sampleRate);
}

// Gain codes above 7 use step 20; code 3 gives 5078 x 5 = 25390.
double UnitGainForCode(unsigned gainCode) {
  static constexpr double kSteps[8] = {1, 2, 4, 5, 8, 10, 16, 20};
  return 50.78 * 100.0 * kSteps[std::min(gainCode, 7u)];
}

int16_t MicrovoltsToUnitCode(double microvolts, double gain, bool* clipped) {
  // The volts at the given gain are scaled at 16384 codes per 4.096 V (4000 per volt) and shifted
  // down half a code before rounding. At gain 5078, 100 uV gives 2031.2 - 0.5 = 2030.7, which is
  // code 2031.
  const double code = std::round(microvolts * 1e-6 * gain * 16384.0 / 4.096 - 0.5);
  const double limited = std::clamp(code, -8192.0, 8191.0);
  if (clipped) *clipped = limited != code || std::isnan(code);
  // A NaN input survives the clamp, so it is reported as clipped and returned as 0.
  return static_cast<int16_t>(std::isnan(limited) ? 0 : limited);
}

}  // namespace podsim
