/*
 * Builds three rules on EEG1 and EMG band amplitudes and installs them in place of the listed
 * rules under the rule set's lock.
 */
#include "demo/EmulatedMouseRules.h"

#include "scoring/BandPreset.h"

namespace demo {

namespace {

constexpr uint16_t kEeg1 = 0;
constexpr uint16_t kEmg = 2;
constexpr float kNoCeiling = 100000.0f;

// The EMG band must stay between zero and the sleep threshold; all three rules use it.
ScoreRuleAtom QuietEmg() { return ScoreRuleAtom(kEmg, 50.0f, 150.0f, 0.0f, kEmgSleepBelow); }

}  // namespace

void ApplyEmulatedMouseRules(ScoreRuleSet& rules) {
  ScoreRule asleep("Quiet EMG", kScoreSleep);
  asleep.AddAtom(QuietEmg());

  ScoreRule nonRem("Delta", kScoreNonRem);
  ScoreRuleAtom delta(kEeg1, 0.5f, 4.0f, kDeltaNonRemAbove, kNoCeiling);
  delta.SetPreset(kBandDelta);
  nonRem.AddAtom(delta);
  nonRem.AddAtom(QuietEmg());

  ScoreRule rem("Theta", kScoreRem);
  rem.AddAtom(ScoreRuleAtom(kEeg1, 6.0f, 9.0f, kThetaRemAbove, kNoCeiling));
  // It is the same band as the non-REM delta atom, with the threshold as its ceiling, so REM
  // requires the delta that marks non-REM to stay low.
  ScoreRuleAtom littleDelta(kEeg1, 0.5f, 4.0f, 0.0f, kDeltaNonRemAbove);
  littleDelta.SetPreset(kBandDelta);
  rem.AddAtom(littleDelta);
  rem.AddAtom(QuietEmg());

  // Clearing and adding under one lock keeps other users from seeing a partial set.
  cpMutexLocker locker(rules.GetLock());
  rules.ClearRules();
  rules.AddRule(asleep);
  rules.AddRule(nonRem);
  rules.AddRule(rem);
}

}  // namespace demo
