/*
 * Builds what a new window starts with. That is a "No Signal" first rule and one delta rule per
 * EEG channel that scores sleep. It also sets the wake-off hold from the delay and epoch length,
 * and the annotation signal's template. ApplyDefaultRules rebuilds the whole rule set under the
 * set's own lock.
 */
#include "app/engine/EngineDefaults.h"

#include <algorithm>
#include <cmath>

#include "app/engine/MotorModes.h"
#include "scoring/BandPreset.h"
#include "storage/edf/ExperimentSignalSet.h"

namespace {

// The EMG channel that every delta rule also checks.
constexpr uint16_t kEmgChannel = 2;

// Builds an atom and tags it with its band preset.
ScoreRuleAtom Atom(uint16_t channel, float low, float high, float lowThreshold, float highThreshold, int preset) {
  ScoreRuleAtom atom(channel, low, high, lowThreshold, highThreshold);
  atom.SetPreset(preset);
  return atom;
}

}  // namespace

ScoreRule MakeNoSignalRule() {
  ScoreRule rule("No Signal", kNoSignalScore);
  for (uint16_t channel : {uint16_t{2}, uint16_t{0}, uint16_t{1}}) {
    rule.AddAtom(ScoreRuleAtom(channel, 0.0f, 10000.0f, 0.0f, 1.0f));
  }
  return rule;
}

ScoreRule MakeDeltaRule(int eegChannel) {
  // Channel 0 is named "EEG1 Delta"; any other value is named "EEG2 Delta".
  ScoreRule rule(eegChannel == 0 ? "EEG1 Delta" : "EEG2 Delta", kScoreSleep);
  rule.AddAtom(Atom(static_cast<uint16_t>(eegChannel), 0.5f, 4.0f, 0.0f, 25.0f, kBandDelta));
  rule.AddAtom(Atom(kEmgChannel, 50.0f, 150.0f, 0.0f, 25.0f, kBandUser));
  return rule;
}

void ApplyDefaultRules(ScoreRuleSet& rules, int wakeOffDelay, double epochLength) {
  // Held through every step, so an evaluation taking the same lock never sees the set half
  // rebuilt.
  cpMutexLocker locker(rules.GetLock());
  rules.ClearRules();
  rules.AddRule(MakeDeltaRule(0));
  rules.AddRule(MakeDeltaRule(1));
  rules.SetUseSchedule(false);
  rules.SetEnabled(true);
  const ScoreRule first = MakeNoSignalRule();
  rules.SetFirstRule(&first);
  rules.SetDefaultScore(kScoreWake);
  rules.SetHoldTime(WakeOffHoldSeconds(wakeOffDelay, epochLength));
}

int WakeOffHoldSeconds(int wakeOffDelay, double epochLength) {
  // A delay below 1 counts as one epoch.
  const double epochs = std::max(wakeOffDelay, 1);
  // A length that is not finite, or not above 0, falls back to the default of 10 s.
  const double length = std::isfinite(epochLength) && epochLength > 0 ? epochLength : kDefaultEpochLength;
  // The product is capped at 1e9 before rounding, so the int cast stays in range. For example,
  // delay 6 at 10 s gives 60; delay 0 at 2.5 s gives 2.5, rounded to 3.
  return static_cast<int>(std::lround(std::min(epochs * length, 1e9)));
}

EDFSignal MakeAnnotationSignalTemplate() {
  return EDFSignal(kAnnotationSignalLabel, "Ombrix 5730", "", 0.0f, 1.0f, 0, 1, "", kAnnotationSamples);
}
