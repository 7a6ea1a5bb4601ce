/*
 * Keeps a growing list of sleep bouts, each with its first epoch, and extends it on demand either
 * by cycling a script or by drawing from a seeded state machine. Each query takes lock_, calls
 * ExtendPast to cover the epoch asked for, then binary-searches firstEpochs_. Bouts are only
 * appended, so an epoch keeps its stage once drawn. Since bouts are drawn strictly in order, the
 * hypnogram a seed yields does not depend on which epochs are asked for first.
 */
#include "podsim/Hypnogram.h"

#include <algorithm>
#include <cmath>

namespace podsim {

const char* SleepStageName(SleepStage stage) {
  switch (stage) {
    case SleepStage::kWake: return "wake";
    case SleepStage::kNonRem: return "non-rem";
    case SleepStage::kRem: return "REM";
  }
  return "unknown";
}

std::shared_ptr<Hypnogram> Hypnogram::LightPhase(uint64_t seed, double epochSeconds) {
  // An empty script selects random drawing; new is used because the constructor is private.
  return std::shared_ptr<Hypnogram>(new Hypnogram(epochSeconds, seed, {}));
}

std::shared_ptr<Hypnogram> Hypnogram::Scripted(std::vector<SleepBout> script, double epochSeconds) {
  // Zero-epoch bouts are removed so every bout advances epochsCovered_, which ExtendPast needs in
  // order to finish.
  std::erase_if(script, [](const SleepBout& b) { return b.epochs == 0; });
  if (script.empty()) script.push_back({SleepStage::kWake, 1});
  return std::shared_ptr<Hypnogram>(new Hypnogram(epochSeconds, 0, std::move(script)));
}

// A non-positive, NaN or infinite epoch length falls back to 10 seconds.
Hypnogram::Hypnogram(double epochSeconds, uint64_t seed, std::vector<SleepBout> script)
    : epochSeconds_(epochSeconds > 0 && std::isfinite(epochSeconds) ? epochSeconds : 10.0),
      script_(std::move(script)),
      random_(SimRandom::Derive(seed, 1)) {}

SleepBout Hypnogram::DrawBout() {
  // Bout n is script entry n modulo its size; with three entries, bout 4 repeats entry 1.
  if (!script_.empty()) return script_[bouts_.size() % script_.size()];

  SleepBout bout;
  // Wake always leads to non-REM; non-REM leads to REM with chance 0.3, else to wake; REM leads to
  // wake with chance 0.85, else to non-REM.
  bout.stage = nextStage_;
  double seconds = 0;
  switch (bout.stage) {
    case SleepStage::kWake:
      seconds = random_.Chance(0.7) ? random_.Uniform(20, 120) : random_.Uniform(120, 480);
      nextStage_ = SleepStage::kNonRem;
      break;
    case SleepStage::kNonRem:
      seconds = random_.LogUniform(60, 480);
      nextStage_ = random_.Chance(0.3) ? SleepStage::kRem : SleepStage::kWake;
      break;
    case SleepStage::kRem:
      seconds = random_.Uniform(40, 120);
      nextStage_ = random_.Chance(0.85) ? SleepStage::kWake : SleepStage::kNonRem;
      break;
  }
  // For example 45 seconds in 10-second epochs rounds to 5 epochs, and 3 seconds still gives 1.
  bout.epochs = static_cast<uint32_t>(std::max(1.0, std::round(seconds / epochSeconds_)));
  return bout;
}

void Hypnogram::ExtendPast(uint64_t epoch) {
  // firstEpochs_ stays strictly increasing because every bout has at least one epoch.
  while (epochsCovered_ <= epoch) {
    SleepBout bout = DrawBout();
    firstEpochs_.push_back(epochsCovered_);
    bouts_.push_back(bout);
    epochsCovered_ += bout.epochs;
  }
}

Hypnogram::BoutPosition Hypnogram::BoutOfEpoch(uint64_t epoch) {
  PlainLock lock(lock_);
  ExtendPast(epoch);
  // With bouts starting at 0, 5 and 12, epoch 7 finds 12 and takes the bout before it, index 1;
  // the first bout starts at 0, so the index never underflows.
  auto after = std::upper_bound(firstEpochs_.begin(), firstEpochs_.end(), epoch);
  const size_t index = static_cast<size_t>(after - firstEpochs_.begin()) - 1;
  return {index, firstEpochs_[index], bouts_[index]};
}

SleepStage Hypnogram::StageOfEpoch(uint64_t epoch) { return BoutOfEpoch(epoch).bout.stage; }

uint64_t Hypnogram::EpochAt(double seconds) const {
  // Zero, negative and NaN times map to epoch 0; 25 seconds with 10-second epochs is epoch 2.
  if (!(seconds > 0)) return 0;
  return static_cast<uint64_t>(std::floor(seconds / epochSeconds_));
}

SleepStage Hypnogram::StageAt(double seconds) { return StageOfEpoch(EpochAt(seconds)); }

std::vector<SleepBout> Hypnogram::BoutsCovering(uint64_t epochs) {
  PlainLock lock(lock_);
  // The last bout returned is the one holding epoch epochs-1, so it may reach past the requested
  // count.
  if (epochs == 0) return {};
  ExtendPast(epochs - 1);
  auto after = std::upper_bound(firstEpochs_.begin(), firstEpochs_.end(), epochs - 1);
  return std::vector<SleepBout>(bouts_.begin(), bouts_.begin() + (after - firstEpochs_.begin()));
}

}  // namespace podsim
