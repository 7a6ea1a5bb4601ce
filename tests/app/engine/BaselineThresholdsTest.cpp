// The baseline analysis behind "Open Baseline": thresholds that follow the
// in-band amplitude, whole windows only, the two delta rules rebuilt, and
// the files it refuses (the old rules kept, the file never written).
#include "app/engine/BaselineThresholds.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/engine/EngineDefaults.h"
#include "app/engine/RecordedFiles.h"
#include "scoring/BaselineAnalysis.h"
#include "scoring/ScoreRuleSet.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

using namespace engine_test;

namespace {

const std::vector<std::string> kLabels = {"EEG1", "EEG2", "EMG"};

// 2 Hz on the EEG channels (delta), 100 Hz on the EMG, of these amplitudes.
Waveform Tones(double eeg1, double eeg2, double emg, double rate, int samples) {
  return [=](int c, int r, int i) {
    if (c == 2) return Tone(emg, 100.0, rate, r, i, samples);
    return Tone(c == 0 ? eeg1 : eeg2, 2.0, rate, r, i, samples);
  };
}

BaselineThresholds Analyse(const std::string& path) {
  BaselineThresholds result;
  std::string message;
  EXPECT_TRUE(AnalyzeBaselineFile(path, &result, &message)) << message;
  return result;
}

TEST(BaselineThresholdsTest, ThresholdsFollowTheInBandAmplitudeOverWholeWindows) {
  jex::test::TempDir dir;
  // 10 s records at 400 Hz: windows of 800 samples, five per record and channel.
  const std::string path = dir.File("baseline.edf");
  WriteEdfFile(path, kLabels, 400.0, 10.0, 3, Tones(40.0, 20.0, 10.0, 400.0, 4000));
  const std::string before = jex::test::ReadFileBytes(path);
  const BaselineThresholds one = Analyse(path);
  EXPECT_EQ(one.windowLength, 800u);
  EXPECT_EQ(one.records, 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(one.windows[static_cast<size_t>(c)].size(), 15u) << c;
  // The mean modulus of a sine is 2/pi of its amplitude.
  EXPECT_NEAR(one.thresholds[0], 40.0 * 2 / std::numbers::pi, 2.0);
  EXPECT_NEAR(one.thresholds[1] / one.thresholds[0], 0.5, 0.02) << "linear in the amplitude";
  // The EMG's band mask passes its 100 Hz tone, though not at full gain.
  EXPECT_GT(one.thresholds[2], 0.5 * 10.0 * 2 / std::numbers::pi);
  EXPECT_LT(one.thresholds[2], 1.01 * 10.0 * 2 / std::numbers::pi);
  EXPECT_EQ(jex::test::ReadFileBytes(path), before) << "the baseline is never written";

  // A tone outside the band barely moves the delta threshold.
  const std::string noisy = dir.File("noisy.edf");
  WriteEdfFile(noisy, kLabels, 400.0, 10.0, 3, [&](int c, int r, int i) {
    return Tones(40.0, 20.0, 10.0, 400.0, 4000)(c, r, i) + (c < 2 ? Tone(50.0, 30.0, 400.0, r, i, 4000) : 0.0);
  });
  EXPECT_NEAR(Analyse(noisy).thresholds[0], one.thresholds[0], 0.05 * one.thresholds[0]);

  // 5 s records give two whole windows of 800; the last 400 samples are left out.
  const std::string shortRecords = dir.File("short_records.edf");
  WriteEdfFile(shortRecords, kLabels, 400.0, 5.0, 2, Tones(40.0, 20.0, 10.0, 400.0, 2000));
  const BaselineThresholds five = Analyse(shortRecords);
  EXPECT_EQ(five.windows[0].size(), 4u);
  EXPECT_NEAR(five.thresholds[0], one.thresholds[0], 0.05 * one.thresholds[0]) << "no partial window as silence";
}

// "Open Baseline" and the rule editor's "View Band" measure one file alike:
// the window values the delta rules carry are what the view shows for their
// conditions (their band masks differ only in order, 4 against 3).
TEST(BaselineThresholdsTest, TheRuleEditorsViewMeasuresTheSameWindowsAlike) {
  jex::test::TempDir dir;
  const std::string path = dir.File("baseline.edf");
  WriteEdfFile(path, kLabels, 400.0, 10.0, 3, [](int c, int r, int i) {
    // The amplitude steps from window to window, so that each is told apart.
    const double scale = 1.0 + 0.5 * r + 0.1 * (i / 800);
    return c == 2 ? Tone(10.0 * scale, 100.0, 400.0, r, i, 4000) : Tone((c + 1) * 20.0 * scale, 2.0, 400.0, r, i, 4000);
  });
  const BaselineThresholds opened = Analyse(path);
  ScoreRuleSet rules;
  ApplyBaselineRules(rules, opened);
  cpMutexLocker lock(rules.GetLock());
  // Each channel's condition in the rules: EEG1's and EEG2's delta, the EMG's band.
  const ScoreRuleAtom* conditions[] = {rules.GetRules().Get(0)->GetAtom(0), rules.GetRules().Get(1)->GetAtom(0),
                                       rules.GetRules().Get(0)->GetAtom(1)};
  for (size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(kLabels[c]);
    BaselineAnalysis viewed;
    std::string error;
    ASSERT_TRUE(AnalyzeBaseline(path, kLabels[c], *conditions[c], &viewed, &error)) << error;
    ASSERT_EQ(viewed.values.GetCount(), opened.windows[c].size());
    for (uint32_t w = 0; w < viewed.values.GetCount(); ++w)
      EXPECT_NEAR(viewed.values.Get(w).re, opened.windows[c][w], 0.01 * opened.windows[c][w]) << "window " << w;
  }
}

TEST(BaselineThresholdsTest, TheTwoDeltaRulesAreRebuiltAndTheFirstRuleStays) {
  ScoreRuleSet rules;
  ApplyDefaultRules(rules);
  {
    cpMutexLocker lock(rules.GetLock());
    rules.AddRule(ScoreRule("Mine", kScoreRem));
  }
  BaselineThresholds baseline;
  baseline.thresholds = {12.0, 15.0, 4.0};
  baseline.windows = {std::vector<double>{11, 13}, std::vector<double>{14, 16}, std::vector<double>{3, 5}};
  ApplyBaselineRules(rules, baseline);

  cpMutexLocker lock(rules.GetLock());
  EXPECT_EQ(rules.GetFirstRule().GetName(), "No Signal");
  EXPECT_EQ(rules.GetFirstRule().GetAtomCount(), 3u);
  ASSERT_EQ(rules.GetRules().GetCount(), 2u);
  const char* names[] = {"EEG1 Delta", "EEG2 Delta"};
  for (uint32_t k = 0; k < 2; ++k) {
    ScoreRule* rule = rules.GetRules().Get(k);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetName(), names[k]);
    EXPECT_EQ(rule->GetScore(), kScoreSleep);
    ASSERT_EQ(rule->GetAtomCount(), 2u);
    ScoreRuleAtom* delta = rule->GetAtom(0);
    EXPECT_EQ(delta->GetChannel(), k);
    EXPECT_FLOAT_EQ(delta->GetLowFrequency(), 0.5f);
    EXPECT_FLOAT_EQ(delta->GetHighFrequency(), 4.0f);
    EXPECT_FLOAT_EQ(delta->GetLowThreshold(), static_cast<float>(baseline.thresholds[k]));
    EXPECT_FLOAT_EQ(delta->GetHighThreshold(), 100.0f);
    EXPECT_EQ(delta->GetPreset(), 5);
    EXPECT_EQ(delta->GetBaselineValues().GetCount(), 2u);
    EXPECT_DOUBLE_EQ(delta->GetBaselineValues().Get(1).re, baseline.windows[k][1]);
    ScoreRuleAtom* emg = rule->GetAtom(1);
    EXPECT_EQ(emg->GetChannel(), 2);
    EXPECT_FLOAT_EQ(emg->GetLowFrequency(), 50.0f);
    EXPECT_FLOAT_EQ(emg->GetHighFrequency(), 150.0f);
    EXPECT_FLOAT_EQ(emg->GetLowThreshold(), 0.0f);
    EXPECT_FLOAT_EQ(emg->GetHighThreshold(), 4.0f) << "both rules share the EMG threshold";
    EXPECT_EQ(emg->GetPreset(), 0);
  }
}

TEST(BaselineThresholdsTest, FilesItCannotUseAreRefusedWithAReasonAndNotWritten) {
  jex::test::TempDir dir;
  const auto flat = [](int, int, int) { return 1.0; };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"not EDF", [](const std::string& p) { std::ofstream(p) << "a text, not a recording\n"; }, "EDF"},
      {"missing label",
       [&](const std::string& p) {
         WriteEdfFile(p, {"EEG1", "EEG2", "Muscle"}, 400.0, 10.0, 2, flat);
       },
       "\"EMG\""},
      {"no records", [&](const std::string& p) { WriteEdfFile(p, kLabels, 400.0, 10.0, 0, flat); }, "no records"},
      {"too short", [&](const std::string& p) { WriteEdfFile(p, kLabels, 400.0, 1.0, 3, flat); }, "too short"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.name) + ".edf");
    c.make(path);
    const std::string before = jex::test::ReadFileBytes(path);
    BaselineThresholds result;
    result.records = -7;
    std::string message;
    EXPECT_FALSE(AnalyzeBaselineFile(path, &result, &message)) << c.name;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(result.records, -7) << c.name << ": nothing half-done handed back";
    EXPECT_EQ(jex::test::ReadFileBytes(path), before) << c.name;
  }
}

}  // namespace
