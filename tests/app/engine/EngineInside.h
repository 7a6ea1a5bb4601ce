// The engine's inside, for tests that set up a decision or hold a lock the
// way the engine's own threads do.
#pragma once

#include "app/engine/EngineState.h"
#include "app/engine/EpochCycle.h"
#include "app/engine/ExperimentEngine.h"

struct EngineInside {
  static EngineState& State(ExperimentEngine& engine) { return engine.state_; }
  // The running experiment's epoch cycle, or null.
  static const EpochCycle* Cycle(ExperimentEngine& engine) { return engine.cycle_.load(); }
};
