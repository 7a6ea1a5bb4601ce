// The engine's inside, for tests that set up a decision or hold a lock the
// way the engine's own threads do.
#pragma once

#include <chrono>

#include "app/engine/EngineState.h"
#include "app/engine/EngineTimerThread.h"
#include "app/engine/EpochCycle.h"
#include "app/engine/ExperimentEngine.h"

struct EngineInside {
  static EngineState& State(ExperimentEngine& engine) { return engine.state_; }
  // The running experiment's epoch cycle, or null.
  static const EpochCycle* Cycle(ExperimentEngine& engine) { return engine.cycle_.load(); }
  // How much longer the engine's own timer thread sleeps (0: awake, woken or none).
  static std::chrono::milliseconds TimerSleep(ExperimentEngine& engine) {
    PlainLock lock(engine.timerLock_);
    return engine.timer_ ? engine.timer_->GetSleepForTesting() : std::chrono::milliseconds(0);
  }
};
