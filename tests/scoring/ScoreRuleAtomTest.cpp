/*
 * Tests ScoreRuleAtom, a condition that measures one channel's band amplitude in a spectrum and
 * holds only when that value lies strictly between its two thresholds. The spectra come from the
 * generated-sine fixtures, and the expected values come from the same fixtures. The tests check
 * band gain, threshold edges and the band-mask cache. The cache is rebuilt only when spectrum
 * length, resolution or band edges change. They also check invalid input (NaN value and false),
 * channel selection, copying and the preset table. A final test runs a scoring thread and an
 * editing thread on the same atom.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "scoring/BandPreset.h"
#include "scoring/GeneratedSignalFixtures.h"
#include "scoring/ScoreRuleAtom.h"

namespace {

using scoring_test::MeanAbsSamples;
using scoring_test::MeanAbsSine;
using scoring_test::SineSpectrum;

// 400 Hz for 10 s gives 4000 samples, the same length the flat spectrum below is resized to.
constexpr double kRate = 400.0;
constexpr double kEpoch = 10.0;
constexpr float kResolution = 0.1f;  // one over the epoch length
constexpr double kAmplitude = 50.0;

// Default-constructs, then applies a preset, so the edges come from the preset table while the
// thresholds keep their defaults.
ScoreRuleAtom Band(int preset) {
  ScoreRuleAtom atom;
  atom.ApplyPreset(preset);
  return atom;
}

// The band amplitude of a sine is its mean absolute value times the band's
// gain at its frequency: near 1 inside the band, small outside.
TEST(ScoreRuleAtom, BandAmplitudeOfSines) {
  // minRatio and maxRatio bound the atom value divided by MeanAbsSamples; for example, Delta on a
  // 2 Hz sine must pass 0.98 to 1.01 of it, while Alpha on the same sine must stay under 0.02.
  struct Case {
    int preset;
    double hz;
    double minRatio;
    double maxRatio;
  } cases[] = {
      {kBandDelta, 2.0, 0.98, 1.01},   {kBandAlpha, 2.0, 0.0, 0.02},  {kBandAlpha, 10.0, 0.98, 1.01},
      {kBandDelta, 20.0, 0.0, 0.01},   {kBandTheta, 6.0, 0.95, 1.01}, {kBandBeta, 20.0, 0.98, 1.01},
      {kBandGamma, 40.0, 0.93, 1.01},  {kBandGamma, 10.0, 0.0, 0.05}, {kBandFull, 2.0, 0.999, 1.001},
      {kBandFull, 40.0, 0.999, 1.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(band_preset_name(c.preset)) + " on " + std::to_string(c.hz) + " Hz");
    ComplexArray spectrum = SineSpectrum(kAmplitude, c.hz, kRate, kEpoch);
    ScoreRuleAtom atom = Band(c.preset);
    atom.Evaluate(spectrum, kResolution);
    // The divisor uses the same amplitude, frequency, rate and length as the spectrum, so the
    // ratio isolates the band's gain at c.hz.
    double ratio = atom.GetValue() / MeanAbsSamples(kAmplitude, c.hz, kRate, kEpoch);
    EXPECT_GE(ratio, c.minRatio);
    EXPECT_LE(ratio, c.maxRatio);
  }
}

// A value equal to either threshold is false, and so is any pair with low not below high, whatever
// the value.
TEST(ScoreRuleAtom, ThresholdsAreStrict) {
  ComplexArray flat;
  flat.Resize(4000);  // a flat zero signal: value exactly 0
  ComplexArray sine = SineSpectrum(kAmplitude, 2.0, kRate, kEpoch);
  // v is the expected amplitude of the 2 Hz sine (50 x 2/pi, about 31.8); the 1.0 margins keep
  // rounding away from the edges.
  const auto v = static_cast<float>(MeanAbsSine(kAmplitude));
  struct Case {
    const char* what;
    ComplexArray* spectrum;
    float low;
    float high;
    bool truth;
  } cases[] = {
      {"0 is not above 0", &flat, 0.0f, 1.0f, false},
      {"0 is not below 0", &flat, -1.0f, 0.0f, false},
      {"0 between -1 and 1", &flat, -1.0f, 1.0f, true},
      {"value inside", &sine, v - 1.0f, v + 1.0f, true},
      {"value below the low threshold", &sine, v + 1.0f, v + 2.0f, false},
      {"value above the high threshold", &sine, v - 2.0f, v - 1.0f, false},
      {"low equals high", &sine, v, v, false},
      {"low above high", &sine, v + 1.0f, v - 1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Channel 0 and a 0 to 10000 Hz band cover every bin, so the value is the whole spectrum's
    // amplitude.
    ScoreRuleAtom atom(0, 0.0f, 10000.0f, c.low, c.high);
    EXPECT_EQ(atom.Evaluate(*c.spectrum, kResolution), c.truth);
    EXPECT_EQ(atom.GetTruth(), c.truth);
  }
}

TEST(ScoreRuleAtom, CacheFollowsLengthResolutionAndEdges) {
  ComplexArray epoch = SineSpectrum(kAmplitude, 2.0, kRate, kEpoch);  // 0.1 Hz per bin
  ComplexArray window = SineSpectrum(kAmplitude, 2.0, kRate, 2.0);    // 0.5 Hz per bin
  ScoreRuleAtom atom = Band(kBandDelta);
  const double expected = MeanAbsSine(kAmplitude);

  atom.Evaluate(epoch, 0.1f);
  atom.Evaluate(epoch, 0.1f);
  // Two evaluations with the same length and resolution share one mask build.
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 1u);
  EXPECT_NEAR(atom.GetValue(), expected, 0.03 * expected);
  // The 2 s window has a different length and 0.5 Hz bins, so the mask is rebuilt; the value still
  // matches because the 2 Hz sine sits inside Delta either way.
  atom.Evaluate(window, 0.5f);
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 2u);
  EXPECT_NEAR(atom.GetValue(), expected, 0.03 * expected);
  atom.Evaluate(epoch, 0.1f);
  // Returning to the epoch rebuilds again: only the mask for the most recent shape is kept.
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 3u);
  EXPECT_NEAR(atom.GetValue(), expected, 0.03 * expected);

  // A threshold change keeps the mask; an edge change gives a new one.
  atom.SetThresholds(1.0f, 2.0f);
  atom.Evaluate(epoch, 0.1f);
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 3u);
  atom.SetBand(8.0f, 13.0f);
  atom.Evaluate(epoch, 0.1f);
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 4u);
  // Alpha (8 to 13 Hz) barely passes a 2 Hz sine, so the value drops below 5% of expected.
  EXPECT_LT(atom.GetValue(), 0.05 * expected);

  // Assignment makes the target rebuild even on the same spectrum.
  ScoreRuleAtom target = Band(kBandDelta);
  target.Evaluate(epoch, 0.1f);
  EXPECT_NEAR(target.GetValue(), expected, 0.03 * expected);
  target = atom;  // now Alpha
  EXPECT_EQ(target.GetLowFrequency(), 8.0f);
  target.Evaluate(epoch, 0.1f);
  // A Delta mask left over from before the assignment would give about expected here; below 5%
  // shows the Alpha mask was used.
  EXPECT_LT(target.GetValue(), 0.05 * expected);
}

TEST(ScoreRuleAtom, NothingToMeasureGivesFalseAndKeepsTheCache) {
  ComplexArray epoch = SineSpectrum(kAmplitude, 2.0, kRate, kEpoch);
  ComplexArray empty;
  // Thresholds 0 to 1000 hold for the 2 Hz sine, whose Delta value is about 31.8.
  ScoreRuleAtom atom(0, 0.5f, 4.0f, 0.0f, 1000.0f);
  ASSERT_TRUE(atom.Evaluate(epoch, kResolution));
  // Negative, zero, NaN and infinite resolutions each give false and a NaN value.
  const float bad[] = {-0.1f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float resolution : bad) {
    SCOPED_TRACE(resolution);
    EXPECT_FALSE(atom.Evaluate(epoch, resolution));
    EXPECT_TRUE(std::isnan(atom.GetValue()));
  }
  EXPECT_FALSE(atom.Evaluate(empty, kResolution));
  // None of the failed evaluations rebuilt the mask, so the count is still the single build from
  // the first call.
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 1u);
  EXPECT_TRUE(atom.Evaluate(epoch, kResolution));  // the mask built before still serves
  EXPECT_EQ(atom.GetRebuildCountForTesting(), 1u);
}

TEST(ScoreRuleAtom, ChannelSelectsTheSpectrumAndOutOfRangeIsFalse) {
  std::vector<ComplexArray> spectra;
  spectra.push_back(SineSpectrum(1.0, 2.0, kRate, kEpoch));
  spectra.push_back(SineSpectrum(kAmplitude, 2.0, kRate, kEpoch));
  // Channel 1 holds the amplitude-50 sine (about 31.8, above 10); channel 0 holds amplitude 1
  // (about 0.64), below the low threshold.
  ScoreRuleAtom atom(1, 0.5f, 4.0f, 10.0f, 1000.0f);
  EXPECT_TRUE(atom.Evaluate(spectra, kResolution));
  atom.SetChannel(0);
  EXPECT_FALSE(atom.Evaluate(spectra, kResolution));
  // A failing condition still reports its measured value.
  EXPECT_NEAR(atom.GetValue(), MeanAbsSine(1.0), 0.03);
  atom.SetChannel(4);  // e.g. a baseline file's fifth entry
  // An index past the vector's two spectra gives false and NaN instead of reading out of range.
  EXPECT_FALSE(atom.Evaluate(spectra, kResolution));
  EXPECT_TRUE(std::isnan(atom.GetValue()));
}

TEST(ScoreRuleAtom, CopiesCarrySettingsAndBaselineButNotTheCache) {
  ScoreRuleAtom atom(2, 5.0f, 7.0f, 1.5f, 9.5f);
  atom.SetPreset(kBandTheta);
  atom.SetSmoothingWidth(7);
  ComplexArray baseline;
  // The baseline ends up with 30 entries, the last with re equal to 30, as the copy checks below.
  baseline.FillRamp(0, 30, 1.0, 1.0);
  atom.SetBaselineValues(baseline);
  ComplexArray epoch = SineSpectrum(kAmplitude, 6.0, kRate, kEpoch);
  atom.Evaluate(epoch, kResolution);

  ScoreRuleAtom copy(atom);
  EXPECT_EQ(copy.GetChannel(), 2);
  EXPECT_EQ(copy.GetLowFrequency(), 5.0f);
  EXPECT_EQ(copy.GetHighFrequency(), 7.0f);
  EXPECT_EQ(copy.GetLowThreshold(), 1.5f);
  EXPECT_EQ(copy.GetHighThreshold(), 9.5f);
  EXPECT_EQ(copy.GetPreset(), kBandTheta);
  EXPECT_EQ(copy.GetSmoothingWidth(), 7);
  EXPECT_EQ(copy.GetValue(), atom.GetValue());
  EXPECT_EQ(copy.GetBaselineValues().GetCount(), 30u);
  EXPECT_EQ(copy.GetBaselineValues().Get(29).re, 30.0);
  // The source has built its mask once, but the copy starts with none.
  EXPECT_EQ(copy.GetRebuildCountForTesting(), 0u);

  ScoreRuleAtom fresh;
  // Defaults of a fresh atom: smoothing width 100, User preset, value 0 and truth false.
  EXPECT_EQ(fresh.GetSmoothingWidth(), 100);
  EXPECT_EQ(fresh.GetPreset(), kBandUser);
  EXPECT_EQ(fresh.GetValue(), 0.0);
  EXPECT_FALSE(fresh.GetTruth());
}

TEST(BandPreset, TableOfNamesAndEdges) {
  struct Case {
    int index;
    const char* name;
    float low;
    float high;
  } cases[] = {
      {kBandFull, "Full", 0.0f, 10000.0f}, {kBandAlpha, "Alpha", 8.0f, 13.0f}, {kBandBeta, "Beta", 13.0f, 30.0f},
      {kBandGamma, "Gamma", 35.0f, 44.0f}, {kBandDelta, "Delta", 0.5f, 4.0f},  {kBandTheta, "Theta", 5.0f, 7.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(band_preset_name(c.index), c.name);
    // Starting at 1 to 2 Hz makes each preset's overwrite of both edges visible.
    ScoreRuleAtom atom(0, 1.0f, 2.0f);
    atom.ApplyPreset(c.index);
    EXPECT_EQ(atom.GetLowFrequency(), c.low);
    EXPECT_EQ(atom.GetHighFrequency(), c.high);
    EXPECT_EQ(atom.GetPreset(), c.index);
  }
  EXPECT_STREQ(band_preset_name(kBandUser), "User");
  // Applying User leaves the edges already set, here 1 to 2 Hz.
  ScoreRuleAtom user(0, 1.0f, 2.0f);
  user.ApplyPreset(kBandUser);
  EXPECT_EQ(user.GetLowFrequency(), 1.0f);
  EXPECT_EQ(user.GetHighFrequency(), 2.0f);
  // Indexes outside the table give an empty name, and band_preset_edges refuses them with false
  // even with null out pointers.
  EXPECT_STREQ(band_preset_name(7), "");
  EXPECT_FALSE(band_preset_edges(-1, nullptr, nullptr));
}

// The engine's scoring thread scores epochs while the GUI analyses a baseline with the
// same condition and edits it.
TEST(ScoreRuleAtom, TwoThreadsOnOneCondition) {
  ComplexArray epoch = SineSpectrum(kAmplitude, 2.0, kRate, kEpoch);
  ComplexArray window = SineSpectrum(kAmplitude, 2.0, kRate, 2.0);
  ScoreRuleAtom atom = Band(kBandDelta);
  atom.SetThresholds(0.0f, 1000.0f);
  // The scorer evaluates the 10 s epoch 200 times while this thread evaluates the 2 s window and
  // edits the band and thresholds in between.
  std::thread scorer([&] {
    for (int i = 0; i < 200; ++i) atom.Evaluate(epoch, 0.1f);
  });
  for (int i = 0; i < 200; ++i) {
    atom.Evaluate(window, 0.5f);
    // Alternating the low edge between 0.5 and 1.0 forces a mask rebuild on every round.
    atom.SetBand(i % 2 ? 0.5f : 1.0f, 4.0f);
    atom.SetThresholds(0.0f, 1000.0f + static_cast<float>(i));
  }
  scorer.join();
  // The last edits leave 0.5 to 4 Hz (i = 199 is odd) and thresholds 0 to 1199, so the 2 Hz sine
  // (about 31.8) holds.
  EXPECT_TRUE(atom.Evaluate(epoch, 0.1f));
}

}  // namespace
