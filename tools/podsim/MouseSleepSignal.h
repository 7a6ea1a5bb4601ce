// The synthetic EEG and EMG of the emulated acquisition unit: a mouse
// following a hypnogram, built exactly as EmulatedUnits.md (section 1) fixes
// it. One call gives one sample time of the three channels in microvolts at
// the electrodes; the ground truth of every epoch is the hypnogram's.
//
// Used by one thread (the emulator's worker); the counters and the
// hypnogram may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "podsim/Hypnogram.h"
#include "podsim/SimRandom.h"

namespace podsim {

// Channel order of the unit's sample groups.
enum MouseChannel { kEeg1 = 0, kEeg2 = 1, kEmg = 2, kMouseChannels = 3 };

class MouseSleepSignal {
 public:
  MouseSleepSignal(std::shared_ptr<Hypnogram> hypnogram, uint64_t seed);

  // The next sample time at this rate (samples per second, > 0): EEG1, EEG2
  // and EMG in microvolts.
  void Next(double sampleRate, double microvolts[kMouseChannels]);

  // Signal time of the next sample, in seconds, and sample times produced.
  double Time() const { return time_.load(); }
  uint64_t SampleTimes() const { return sampleTimes_.load(); }
  // The stage of the last sample produced (wake before the first).
  SleepStage CurrentStage() const { return static_cast<SleepStage>(currentStage_.load()); }
  const std::shared_ptr<Hypnogram>& GetHypnogram() const { return hypnogram_; }

  // The levels a bout draws (public for the tests of the model's ranges).
  struct Levels {
    double theta = 0;  // peak amplitude before the cycle factor
    double delta = 0;
    double background = 0;  // RMS of each EEG channel's background
    double emg = 0;         // RMS of the EMG before the envelope
    double envelopeDepth = 0;
  };
  Levels CurrentLevels() const { return current_; }

 private:
  struct OnePole {
    double alpha = 0, state = 0;
    void Design(double cutoff, double rate);
    double LowPass(double x) { return state += alpha * (x - state); }
    double HighPass(double x) { return x - LowPass(x); }
  };
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void DesignLowPass(double cutoff, double rate, double q);
    double Step(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  struct Oscillator {
    double phase = 0;  // cycles, [0, 1)
    double frequency = 0;
    double factor = 1;
  };
  struct EegChannel {
    SimRandom random;
    OnePole backgroundHighPass, backgroundLowPass;
    double backgroundGain = 1;  // makes the shaped noise unit-variance
    Oscillator delta, theta;
  };
  struct EmgChannel {
    SimRandom random;
    OnePole highPass;
    Biquad lowPass[2];  // a fourth-order Butterworth low-pass
    double gain = 1;
  };

  void SetRate(double rate);
  void EnterBout(uint64_t epoch);
  Levels DrawLevels(SleepStage stage);
  Levels RampedLevels(double secondsIntoBout) const;
  double NextEeg(EegChannel& channel, const Levels& levels, double rate);
  double NextEmg(const Levels& levels);
  void StartCycle(Oscillator& oscillator, SimRandom& random, bool delta);

  std::shared_ptr<Hypnogram> hypnogram_;
  SimRandom levelRandom_;
  EegChannel eeg_[2];
  EmgChannel emg_;

  double rate_ = 0;
  double segmentStart_ = 0;      // signal time where the current rate began
  uint64_t segmentSamples_ = 0;  // sample times since then
  std::atomic<double> time_{0};
  std::atomic<uint64_t> sampleTimes_{0};
  std::atomic<uint8_t> currentStage_{static_cast<uint8_t>(SleepStage::kWake)};

  bool inBout_ = false;
  uint64_t boutIndex_ = 0;
  uint64_t boutEndEpoch_ = 0;
  double boutStartTime_ = 0;
  SleepStage boutStage_ = SleepStage::kWake;
  Levels from_, to_, current_;
  double envelopePeriod_ = 5, envelopePhase_ = 0;
  double thetaFactorLow_ = 1, thetaFactorHigh_ = 1;
  double deltaFactorLow_ = 1, deltaFactorHigh_ = 1;
};

// The acquisition unit's amplifier gain for a gain code 0-7 (50.78 x 100 x
// step; 5078 for code 0); codes beyond 7 take the last step.
double UnitGainForCode(unsigned gainCode);
// A microvolt value as the unit's 14-bit code at that gain, limited to
// -8192..8191; `clipped` (optional) tells whether it had to be limited.
int16_t MicrovoltsToUnitCode(double microvolts, double gain, bool* clipped = nullptr);

}  // namespace podsim
