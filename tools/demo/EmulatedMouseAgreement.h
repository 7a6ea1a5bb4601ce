// How well scores agree with the emulated mouse's true stages: asleep
// (non-REM or REM, scored non-REM, REM or "sleep") against awake, as
// Cohen's kappa. The demo reports it after a run, the engine's benchmark
// and its test over hours of the mouse scored offline.
#pragma once

#include <cstdint>

#include "podsim/Hypnogram.h"
#include "scoring/ScoreCode.h"

namespace demo {

class SleepWakeAgreement {
 public:
  // An epoch's true stage and its score; an unscored epoch counts as awake.
  void Add(podsim::SleepStage truth, ScoreCode score);
  long Epochs() const;
  // The share of epochs on which both say the same (0 without epochs).
  double Agreement() const;
  // That share above what chance gives with the same proportions, as a part
  // of what it could be: 1 when both always agree, 0 without epochs.
  double Kappa() const;

 private:
  long counts_[2][2] = {};  // [truly asleep][scored asleep]
};

// Scores `epochs` epochs of the light phase of the emulated mouse of `seed`
// through the experiment's epoch cycle with the application's default rules,
// faster than real time: the unit's codes and back, as the device stack
// gives them, at `rate` samples per second and epochs of `epochLength` s.
SleepWakeAgreement ScoreEmulatedMouse(uint64_t seed, int epochs, double rate = 400.0, double epochLength = 10.0);

}  // namespace demo
