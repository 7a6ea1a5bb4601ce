/*
 * Tallies epochs in a two-by-two table of true asleep or awake against scored asleep or awake, and
 * derives the agreement share and Cohen's kappa from that table. ScoreEmulatedMouse makes one
 * hypnogram from the seed and drives the mouse signal with it, scores the quantized signal
 * offline, and then adds each score against the stage of its epoch.
 */
#include "demo/EmulatedMouseAgreement.h"

#include <vector>

#include "app/engine/OfflineScoring.h"
#include "podsim/MouseSleepSignal.h"

namespace demo {

void SleepWakeAgreement::Add(podsim::SleepStage truth, ScoreCode score) {
  // Row 1 takes both non-REM and REM truth, and column 1 takes any score that IsSleepScore
  // accepts.
  ++counts_[truth != podsim::SleepStage::kWake ? 1 : 0][IsSleepScore(score) ? 1 : 0];
}

long SleepWakeAgreement::Epochs() const { return counts_[0][0] + counts_[0][1] + counts_[1][0] + counts_[1][1]; }

double SleepWakeAgreement::Agreement() const {
  const long n = Epochs();
  return n > 0 ? static_cast<double>(counts_[0][0] + counts_[1][1]) / static_cast<double>(n) : 0.0;
}

double SleepWakeAgreement::Kappa() const {
  const double n = static_cast<double>(Epochs());
  if (n == 0) return 0.0;
  // Chance agreement is the sum over both classes of the true share times the scored share. For
  // counts {{30,10},{10,50}}: 0.4·0.4 + 0.6·0.6 = 0.52, observed 0.8, kappa (0.8−0.52)/0.48 ≈
  // 0.58.
  double chance = 0.0;
  for (int c = 0; c < 2; ++c) {
    const double truly = static_cast<double>(counts_[c][0] + counts_[c][1]) / n;
    const double scored = static_cast<double>(counts_[0][c] + counts_[1][c]) / n;
    chance += truly * scored;
  }
  const double observed = Agreement();
  // Chance reaches 1 only when truth and scores each use one single class; this branch avoids
  // dividing by zero.
  if (chance >= 1.0) return observed >= 1.0 ? 1.0 : 0.0;
  return (observed - chance) / (1.0 - chance);
}

SleepWakeAgreement ScoreEmulatedMouse(uint64_t seed, int epochs, double rate, double epochLength) {
  auto hypnogram = podsim::Hypnogram::LightPhase(seed, epochLength);
  podsim::MouseSleepSignal mouse(hypnogram, seed);
  // The unit's codes and back, as the device stack gives them.
  const double gain = podsim::UnitGainForCode(0);
  // Each channel value is replaced by its unit code converted back to microvolts, shifted by half
  // a code.
  const double microvoltsPerCode = 4.096 / 16384 / gain * 1e6;
  const std::vector<ScoreCode> scores =
      ScoreOffline(podsim::kMouseChannels, rate, epochLength, epochs, [&](double* frame) {
        mouse.Next(rate, frame);
        for (int c = 0; c < podsim::kMouseChannels; ++c)
          frame[c] = (podsim::MicrovoltsToUnitCode(frame[c], gain) + 0.5) * microvoltsPerCode;
      });
  SleepWakeAgreement agreement;
  // StageOfEpoch is zero-based, matching the index of the score.
  for (size_t k = 0; k < scores.size(); ++k) agreement.Add(hypnogram->StageOfEpoch(k), scores[k]);
  return agreement;
}

}  // namespace demo
