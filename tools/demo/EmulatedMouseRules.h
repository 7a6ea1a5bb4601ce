// Scoring rules for the emulated 5730's mouse, written from its documented
// signal model (tools/podsim/EmulatedUnits.md, sections 1.3 and 1.4) before
// they were ever run against it. Band amplitudes are mean absolute values of
// the band-limited signal:
//   EMG 50-150 Hz: wake about 23-32 uV, non-REM 2.5-5, REM 1-2.2: below 12
//     means asleep, with a margin of two on either side;
//   EEG1 0.5-4 Hz: non-REM delta waves of 100-200 uV peak give 64-128; wake
//     and REM stay near 10: above 40 means non-REM;
//   EEG1 6-9 Hz: REM theta of 40-80 uV peak gives about 30-45; above 25 with
//     little delta and a quiet EMG means REM.
// The last rule that holds gives the score, so the order is: asleep ("sleep"),
// then the two stages that refine it.
#pragma once

#include "scoring/ScoreRuleSet.h"

namespace demo {

inline constexpr float kEmgSleepBelow = 12.0f;     // uV, 50-150 Hz
inline constexpr float kDeltaNonRemAbove = 40.0f;  // uV, 0.5-4 Hz
inline constexpr float kThetaRemAbove = 25.0f;     // uV, 6-9 Hz

// Replaces the listed rules (the "No Signal" first rule stays).
void ApplyEmulatedMouseRules(ScoreRuleSet& rules);

}  // namespace demo
