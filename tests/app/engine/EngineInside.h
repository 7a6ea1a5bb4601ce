// The engine's inside, for tests that set up a decision or hold a lock the
// way the engine's own threads do.
#pragma once

#include "app/engine/EngineState.h"
#include "app/engine/ExperimentEngine.h"

struct EngineInside {
  static EngineState& State(ExperimentEngine& engine) { return engine.state_; }
};
