/*
 * Builds an engine state with the default rules and an epoch layout from the channel count, rate
 * and epoch length. It then feeds an epoch cycle one sample at a time, and a view collects each
 * epoch's score as the cycle reports it.
 */
#include "app/engine/OfflineScoring.h"

#include "app/engine/EngineDefaults.h"
#include "app/engine/EngineState.h"
#include "app/engine/EngineView.h"
#include "app/engine/EpochCycle.h"

namespace {

class ScoreCollector : public EngineView {
 public:
  void OnEpochScored(const EpochReport& report) override { scores.push_back(report.score); }
  std::vector<ScoreCode> scores;
};

}  // namespace

std::vector<ScoreCode> ScoreOffline(int channels, double rate, double epochLength, int epochs,
                                    const std::function<void(double* frame)>& nextFrame) {
  EngineState state;
  ApplyDefaultRules(state.rules, kDefaultWakeOffDelay, epochLength);
  EpochLayout layout;
  layout.channelCount = channels;
  // Truncated toward zero: 250 samples per second and 4-second epochs give 1000, but 333 × 1.5 =
  // 499.5 gives 499.
  layout.samplesPerEpoch = static_cast<int>(rate * epochLength);
  layout.samplePeriod = 1 / rate;
  layout.epochLength = epochLength;
  layout.signals.channels.assign(static_cast<size_t>(channels), -1);
  ScoreCollector view;
  {
    // Its end scores every epoch handed over.
    EpochCycle cycle(state, layout, EDFDataRecord(), nullptr, nullptr, &view);
    std::vector<double> frame(static_cast<size_t>(channels));
    // The bound is taken in long so that epochs × samplesPerEpoch is not computed in int; each
    // frame hands every channel's sample to the cycle in channel order.
    for (long n = 0; n < static_cast<long>(epochs) * layout.samplesPerEpoch; ++n) {
      nextFrame(frame.data());
      for (double v : frame) cycle.OnSample(v);
    }
  }
  return view.scores;
}
