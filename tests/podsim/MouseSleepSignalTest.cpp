// The emulated mouse: its hypnogram and its signal keep to the model the
// emulator's documentation fixes (stage lengths and transitions, amplitudes,
// bands, range at the default gain, reproducibility).
#include <gtest/gtest.h>

#include <kissfft.hh>

#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include "podsim/Hypnogram.h"
#include "podsim/MouseSleepSignal.h"

namespace podsim {
namespace {

using Stage = SleepStage;

TEST(HypnogramTest, ScriptMapsEpochsAndTimesToStagesAndStartsOver) {
  // Each pair is a stage and a number of epochs, and epochs are 4 s long. The zero-length bout
  // adds nothing, so epochs 0–1 are wake, 2–4 NonRem and 5 REM. Then the script starts over at
  // epoch 6.
  auto h = Hypnogram::Scripted({{Stage::kWake, 2}, {Stage::kNonRem, 0}, {Stage::kNonRem, 3}, {Stage::kRem, 1}}, 4.0);
  const Stage expected[] = {Stage::kWake, Stage::kWake, Stage::kNonRem, Stage::kNonRem, Stage::kNonRem,
                            Stage::kRem,  Stage::kWake, Stage::kWake,   Stage::kNonRem};
  for (uint64_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(h->StageOfEpoch(k), expected[k]) << "epoch " << k;
  // With 4 s epochs, 7.999 s falls in epoch 1 (wake) and 8.0 s in epoch 2 (NonRem).
  EXPECT_EQ(h->StageAt(7.999), Stage::kWake);
  EXPECT_EQ(h->StageAt(8.0), Stage::kNonRem);
  // A negative time gets the first scripted stage.
  EXPECT_EQ(h->StageAt(-1.0), Stage::kWake);
  // The NonRem bouts of 0 and 3 epochs form one bout starting at epoch 2, so epoch 4 belongs to
  // it.
  EXPECT_EQ(h->BoutOfEpoch(4).firstEpoch, 2u);
  // An empty script gives wake for any epoch.
  EXPECT_EQ(Hypnogram::Scripted({})->StageOfEpoch(5), Stage::kWake);
}

// Light-phase statistics over a day's worth of epochs, for several seeds.
TEST(HypnogramTest, LightPhaseLooksLikeAMouseAndIsReproducible) {
  for (uint64_t seed : {1ull, 42ull, 977ull}) {
    SCOPED_TRACE(seed);
    auto h = Hypnogram::LightPhase(seed);
    const uint64_t epochs = 8640;  // 24 h of 10 s epochs
    // Bouts from the start, covering at least the first 8640 epochs.
    std::vector<SleepBout> bouts = h->BoutsCovering(epochs);
    ASSERT_FALSE(bouts.empty());
    EXPECT_EQ(bouts.front().stage, Stage::kWake);

    std::map<Stage, double> seconds, count;
    for (size_t i = 0; i < bouts.size(); ++i) {
      seconds[bouts[i].stage] += bouts[i].epochs * 10.0;
      count[bouts[i].stage] += 1;
      if (i > 0) {
        // Neighbouring bouts always differ in stage, since a run of one stage is a single bout.
        EXPECT_NE(bouts[i].stage, bouts[i - 1].stage);
        EXPECT_FALSE(bouts[i - 1].stage == Stage::kWake && bouts[i].stage == Stage::kRem) << "wake straight into REM";
      }
      // Six 10 s epochs make a minute, so a bout of 18 epochs is 3 minutes.
      const double minutes = bouts[i].epochs / 6.0;
      if (bouts[i].stage == Stage::kNonRem) {
        EXPECT_TRUE(minutes >= 1 && minutes <= 8) << minutes;
      }
      if (bouts[i].stage == Stage::kRem) {
        EXPECT_TRUE(minutes >= 0.6 && minutes <= 2.1) << minutes;
      }
      if (bouts[i].stage == Stage::kWake) {
        EXPECT_TRUE(minutes >= 0.3 && minutes <= 8.1) << minutes;
      }
    }
    double total = 0;
    for (auto& [stage, s] : seconds) total += s;
    // Shares of the total time covered by the bouts.
    EXPECT_NEAR(seconds[Stage::kNonRem] / total, 0.56, 0.08);
    EXPECT_NEAR(seconds[Stage::kWake] / total, 0.37, 0.08);
    EXPECT_NEAR(seconds[Stage::kRem] / total, 0.07, 0.03);
    // Bouts of minutes.
    EXPECT_NEAR(seconds[Stage::kNonRem] / count[Stage::kNonRem] / 60, 3.4, 0.6);
    EXPECT_NEAR(seconds[Stage::kWake] / count[Stage::kWake] / 60, 2.3, 0.6);
    EXPECT_NEAR(seconds[Stage::kRem] / count[Stage::kRem] / 60, 1.33, 0.25);

    auto again = Hypnogram::LightPhase(seed);
    // Counting down from the last epoch checks that a stage does not depend on the order in which
    // epochs are asked for.
    for (uint64_t k = epochs; k-- > 0;) ASSERT_EQ(again->StageOfEpoch(k), h->StageOfEpoch(k));  // asked backwards
  }
  // Different seeds must give different bouts within the first 500 epochs.
  EXPECT_NE(Hypnogram::LightPhase(1)->BoutsCovering(500), Hypnogram::LightPhase(2)->BoutsCovering(500));
}

// Per-epoch measures of one channel.
struct EpochMeasure {
  // Root mean square of the raw samples, DC included.
  double rms = 0;
  double deltaShare = 0, thetaShare = 0;          // of the power above DC
  double deltaAmplitude = 0, thetaAmplitude = 0;  // sqrt(2) x band RMS
  double highShare = 0;                           // power above 200 Hz
  double emgBandShare = 0;                        // power in 50-150 Hz
  // Largest absolute sample, in the signal's own units.
  double peak = 0;
};

// Measures from a full complex FFT of the n samples. Bin k lies at k × rate / n Hz, so 4000
// samples at 400 Hz give 0.1 Hz bins. Band shares are fractions of the power in bins 1 to n/2 - 1,
// which leaves out DC and the Nyquist bin.
EpochMeasure Measure(const std::vector<double>& x, double rate) {
  const size_t n = x.size();
  kissfft<double> fft(n, false);
  std::vector<std::complex<double>> in(n), out(n);
  for (size_t i = 0; i < n; ++i) in[i] = x[i];
  fft.transform(in.data(), out.data());
  EpochMeasure m;
  double total = 0, delta = 0, theta = 0, high = 0, sum = 0;
  for (double v : x) {
    sum += v * v;
    m.peak = std::max(m.peak, std::abs(v));
  }
  for (size_t k = 1; k < n / 2; ++k) {
    const double f = k * rate / n;
    // A sine of amplitude A lying exactly on bin k gives |X_k| = A·n/2, so p = 2·(A²n²/4)/n² =
    // A²/2, its mean square.
    const double p = 2 * std::norm(out[k]) / (double(n) * n);  // mean-square share of the bin
    total += p;
    if (f >= 0.5 && f <= 4) delta += p;
    if (f >= 6 && f <= 9) theta += p;
    if (f > 200) high += p;
    if (f >= 50 && f <= 150) m.emgBandShare += p;
  }
  m.rms = std::sqrt(sum / n);
  m.deltaShare = delta / total;
  m.thetaShare = theta / total;
  m.highShare = high / total;
  m.emgBandShare /= total;
  // A sine's mean square is A²/2, so sqrt(2 × band power) recovers its amplitude. A delta power of
  // 200 gives 20.
  m.deltaAmplitude = std::sqrt(2 * delta);
  m.thetaAmplitude = std::sqrt(2 * theta);
  return m;
}

// Runs the signal epoch by epoch and checks every epoch that is not the
// first of its bout (that one holds the transition) against its true stage.
void CheckStatistics(uint64_t seed, double rate, uint64_t epochs) {
  MouseSleepSignal signal(Hypnogram::LightPhase(seed), seed);
  auto hypnogram = signal.GetHypnogram();
  // Samples per epoch. At 400 Hz with 10 s epochs this is 4000.
  const auto perEpoch = static_cast<size_t>(rate * hypnogram->EpochSeconds());
  // Channels 0 and 1 are checked as EEG and channel 2 as EMG.
  std::vector<double> channel[3];
  std::map<Stage, int> checked;
  int clipped = 0;
  for (uint64_t e = 0; e < epochs; ++e) {
    for (auto& c : channel) c.assign(perEpoch, 0);
    for (size_t i = 0; i < perEpoch; ++i) {
      double uv[3];
      signal.Next(rate, uv);
      for (int c = 0; c < 3; ++c) {
        channel[c][i] = uv[c];
        bool clip = false;
        // Converts only to learn whether the sample would clip at gain code 0. The code itself is
        // thrown away.
        MicrovoltsToUnitCode(uv[c], UnitGainForCode(0), &clip);
        clipped += clip;
      }
    }
    const auto position = hypnogram->BoutOfEpoch(e);
    // The first epoch of each bout holds the change from the previous stage, so it is not held to
    // either stage's limits.
    if (position.firstEpoch == e) continue;
    const Stage stage = position.bout.stage;
    ++checked[stage];
    SCOPED_TRACE(testing::Message() << "epoch " << e << " " << SleepStageName(stage));
    const EpochMeasure emg = Measure(channel[2], rate);
    // Both EEG channels are held to the same limits.
    for (int c = 0; c < 2; ++c) {
      const EpochMeasure eeg = Measure(channel[c], rate);
      switch (stage) {
        case Stage::kWake:
          EXPECT_GE(eeg.rms, 2.5);
          EXPECT_LE(eeg.rms, 5);
          EXPECT_GT(eeg.thetaShare, 0.2);
          EXPECT_GT(eeg.thetaShare, eeg.deltaShare);
          break;
        case Stage::kNonRem:
          EXPECT_GT(eeg.deltaShare, 0.6);
          EXPECT_GE(eeg.deltaAmplitude, 12);
          EXPECT_LE(eeg.deltaAmplitude, 25);
          EXPECT_LE(eeg.peak, 40);
          break;
        case Stage::kRem:
          EXPECT_GT(eeg.thetaShare, 0.5);
          EXPECT_GT(eeg.thetaShare, 4 * eeg.deltaShare);
          EXPECT_GE(eeg.thetaAmplitude, 5);
          EXPECT_LE(eeg.thetaAmplitude, 10.5);
          break;
      }
    }
    switch (stage) {
      case Stage::kWake:
        EXPECT_GE(emg.rms, 45);
        EXPECT_LE(emg.rms, 75);
        EXPECT_GT(emg.emgBandShare, 0.4);  // broadband up to 150 Hz, little above
        EXPECT_LT(emg.highShare, 0.05);
        break;
      case Stage::kNonRem: EXPECT_LT(emg.rms, 10); break;
      case Stage::kRem: EXPECT_LT(emg.rms, 5); break;
    }
  }
  // Clipping is counted over every sample, including the skipped first epochs.
  EXPECT_EQ(clipped, 0) << "the default gain's range holds every stage";
  // Enough epochs of each stage must have been checked for the limits to mean anything.
  EXPECT_GT(checked[Stage::kWake], 20);
  EXPECT_GT(checked[Stage::kNonRem], 20);
  EXPECT_GT(checked[Stage::kRem], 5);
}

// 720 epochs of 10 s is two hours of signal at 400 Hz.
TEST(MouseSleepSignalTest, EpochsKeepTheirStagesRangesAt400Hz) { CheckStatistics(7, 400, 720); }

// 240 epochs is 40 minutes, since each epoch costs five times as many samples at 2000 Hz.
TEST(MouseSleepSignalTest, EpochsKeepTheirStagesRangesAt2000Hz) { CheckStatistics(1234, 2000, 240); }

TEST(MouseSleepSignalTest, SameSeedSameSamplesAndTimeFollowsTheRates) {
  // a and b match in both seeds. c shares the hypnogram seed but has signal seed 6.
  MouseSleepSignal a(Hypnogram::LightPhase(5), 5), b(Hypnogram::LightPhase(5), 5), c(Hypnogram::LightPhase(5), 6);
  bool differs = false;
  for (int i = 0; i < 4000; ++i) {
    // Halfway through, the rate changes. Time adds 1/rate per sample: 2000/400 + 2000/2000 = 6 s.
    const double rate = i < 2000 ? 400 : 2000;
    double x[3], y[3], z[3];
    a.Next(rate, x);
    b.Next(rate, y);
    c.Next(rate, z);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(x[k], y[k]) << "sample " << i;
      differs |= x[k] != z[k];
    }
  }
  EXPECT_TRUE(differs);
  // SampleTimes counts samples whatever the rate.
  EXPECT_EQ(a.SampleTimes(), 4000u);
  EXPECT_DOUBLE_EQ(a.Time(), 2000 / 400.0 + 2000 / 2000.0);
}

TEST(MouseSleepSignalTest, ScriptedStagesShowAtTheirEpochs) {
  // Two epochs of each stage; the second epoch of each is free of the transition.
  MouseSleepSignal signal(Hypnogram::Scripted({{Stage::kWake, 2}, {Stage::kNonRem, 2}, {Stage::kRem, 2}}), 3);
  std::vector<double> eeg, emg;
  for (int e = 0; e < 6; ++e) {
    eeg.clear();
    emg.clear();
    // 4000 samples at 400 Hz fill one 10 s epoch, so each outer pass is one scripted epoch.
    for (int i = 0; i < 4000; ++i) {
      double uv[3];
      signal.Next(400, uv);
      eeg.push_back(uv[0]);
      emg.push_back(uv[2]);
      // The stage reported while sampling switches exactly at the epoch boundary.
      EXPECT_EQ(signal.CurrentStage(), signal.GetHypnogram()->StageOfEpoch(e));
    }
    // Only odd epochs, the second of each bout, are measured.
    if (e % 2 == 0) continue;
    const EpochMeasure m = Measure(eeg, 400), mu = Measure(emg, 400);
    if (e == 1) {
      EXPECT_GT(mu.rms, 30);
    }
    if (e == 3) {
      EXPECT_GT(m.deltaShare, 0.6);
    }
    if (e == 5) {
      EXPECT_GT(m.thetaShare, 0.5);
    }
    // Only the wake epoch is expected to have strong EMG.
    if (e != 1) {
      EXPECT_LT(mu.rms, 10);
    }
  }
}

TEST(MouseSleepSignalTest, UnitCodesRoundTripWithinHalfACodeAndClip) {
  // Gain codes scale the base gain of 5078: code 3 by 5 and code 9 by 20.
  EXPECT_DOUBLE_EQ(UnitGainForCode(0), 5078.0);
  EXPECT_DOUBLE_EQ(UnitGainForCode(3), 5078.0 * 5);
  EXPECT_DOUBLE_EQ(UnitGainForCode(9), 5078.0 * 20);
  // One code step: 4.096 V over 16384 codes divided by the gain, about 0.0492 µV. So codes
  // -8192..8191 span about ±403 µV, which holds 402 but not 1000.
  const double voltsPerCount = 4.096 / 16384 / 5078.0;
  for (double uv : {-400.0, -12.3, 0.0, 0.01, 4.9478, 150.0, 402.0}) {
    bool clipped = true;
    const int16_t code = MicrovoltsToUnitCode(uv, 5078.0, &clipped);
    EXPECT_FALSE(clipped) << uv;
    // Each input must lie within half a step of the midpoint of its code, (code + 0.5) steps.
    EXPECT_NEAR((code + 0.5) * voltsPerCount * 1e6, uv, voltsPerCount * 1e6 / 2 + 1e-9) << uv;
  }
  bool clipped = false;
  // Beyond the range, the result is held at the 14-bit limits and clipped is set.
  EXPECT_EQ(MicrovoltsToUnitCode(1000, 5078.0, &clipped), 8191);
  EXPECT_TRUE(clipped);
  EXPECT_EQ(MicrovoltsToUnitCode(-1000, 5078.0, &clipped), -8192);
  EXPECT_TRUE(clipped);
}

}  // namespace
}  // namespace podsim
