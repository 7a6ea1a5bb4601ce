#include "demo/EmulatedMouseAgreement.h"

#include <vector>

#include "app/engine/EngineDefaults.h"
#include "app/engine/EngineState.h"
#include "app/engine/EngineView.h"
#include "app/engine/EpochCycle.h"
#include "podsim/MouseSleepSignal.h"

namespace demo {

void SleepWakeAgreement::Add(podsim::SleepStage truth, ScoreCode score) {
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
  double chance = 0.0;
  for (int c = 0; c < 2; ++c) {
    const double truly = static_cast<double>(counts_[c][0] + counts_[c][1]) / n;
    const double scored = static_cast<double>(counts_[0][c] + counts_[1][c]) / n;
    chance += truly * scored;
  }
  const double observed = Agreement();
  if (chance >= 1.0) return observed >= 1.0 ? 1.0 : 0.0;
  return (observed - chance) / (1.0 - chance);
}

namespace {

class ScoreCollector : public EngineView {
 public:
  void OnEpochScored(const EpochReport& report) override { scores.push_back(report.score); }
  std::vector<ScoreCode> scores;
};

}  // namespace

SleepWakeAgreement ScoreEmulatedMouse(uint64_t seed, int epochs, double rate, double epochLength) {
  auto hypnogram = podsim::Hypnogram::LightPhase(seed, epochLength);
  podsim::MouseSleepSignal mouse(hypnogram, seed);
  EngineState state;
  ApplyDefaultRules(state.rules, kDefaultWakeOffDelay, epochLength);
  EpochLayout layout;
  layout.channelCount = 3;
  layout.samplesPerEpoch = static_cast<int>(rate * epochLength);
  layout.samplePeriod = 1 / rate;
  layout.epochLength = epochLength;
  layout.signals.channels = {-1, -1, -1};
  ScoreCollector view;
  SleepWakeAgreement agreement;
  {
    EpochCycle cycle(state, layout, EDFDataRecord(), nullptr, nullptr, &view);
    const double gain = podsim::UnitGainForCode(0);
    const double microvoltsPerCode = 4.096 / 16384 / gain * 1e6;
    double sample[3];
    for (long n = 0; n < static_cast<long>(epochs) * layout.samplesPerEpoch; ++n) {
      mouse.Next(rate, sample);
      for (double v : sample) cycle.OnSample((podsim::MicrovoltsToUnitCode(v, gain) + 0.5) * microvoltsPerCode);
    }
  }
  for (size_t k = 0; k < view.scores.size(); ++k) agreement.Add(hypnogram->StageOfEpoch(k), view.scores[k]);
  return agreement;
}

}  // namespace demo
