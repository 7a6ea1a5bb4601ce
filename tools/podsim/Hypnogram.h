// The sleep stages an emulated animal goes through: scripted by a test, or
// drawn from a seed like a mouse's light phase (EmulatedUnits.md, section
// 1.2). Stages change only at epoch boundaries, so each epoch has one true
// stage: the ground truth that scoring is measured against.
//
// Thread-safe: the emulator reads it on its worker thread while a test asks
// for the ground truth.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/util/PlainMutex.h"
#include "podsim/SimRandom.h"

namespace podsim {

// The system's score codes of the three stages.
enum class SleepStage : uint8_t { kWake = 1, kNonRem = 2, kRem = 3 };

const char* SleepStageName(SleepStage stage);  // "wake", "non-rem", "REM"

struct SleepBout {
  SleepStage stage = SleepStage::kWake;
  uint32_t epochs = 1;
  bool operator==(const SleepBout&) const = default;
};

class Hypnogram {
 public:
  // A mouse's light phase drawn from the seed, starting awake.
  static std::shared_ptr<Hypnogram> LightPhase(uint64_t seed, double epochSeconds = 10.0);
  // The bouts in order, then again from the first. Bouts of 0 epochs are
  // left out; an empty script is one epoch of wake.
  static std::shared_ptr<Hypnogram> Scripted(std::vector<SleepBout> script, double epochSeconds = 10.0);

  double EpochSeconds() const { return epochSeconds_; }

  // The true stage of epoch k, covering signal time [k E, (k+1) E).
  SleepStage StageOfEpoch(uint64_t epoch);
  // The stage at a signal time in seconds (negative times: the first epoch).
  SleepStage StageAt(double seconds);
  // The epoch holding a signal time.
  uint64_t EpochAt(double seconds) const;

  // The bout holding epoch k: its index from 0, first epoch and stage.
  struct BoutPosition {
    uint64_t index = 0;
    uint64_t firstEpoch = 0;
    SleepBout bout;
  };
  BoutPosition BoutOfEpoch(uint64_t epoch);
  // The bouts that cover at least the first `epochs` epochs, in order.
  std::vector<SleepBout> BoutsCovering(uint64_t epochs);

 private:
  Hypnogram(double epochSeconds, uint64_t seed, std::vector<SleepBout> script);
  // Appends bouts until they reach past `epoch`; under lock_.
  void ExtendPast(uint64_t epoch) JEX_REQUIRES(lock_);
  SleepBout DrawBout() JEX_REQUIRES(lock_);

  const double epochSeconds_;
  const std::vector<SleepBout> script_;  // empty: generated
  PlainMutex lock_;
  SimRandom random_ JEX_GUARDED_BY(lock_);
  std::vector<SleepBout> bouts_ JEX_GUARDED_BY(lock_);
  std::vector<uint64_t> firstEpochs_ JEX_GUARDED_BY(lock_);  // of each bout in bouts_
  uint64_t epochsCovered_ JEX_GUARDED_BY(lock_) = 0;
  SleepStage nextStage_ JEX_GUARDED_BY(lock_) = SleepStage::kWake;
};

}  // namespace podsim
