// The state the epoch cycle (on the acquisition unit's packet thread and the
// cycle's scoring thread) and the engine's methods (on the controlling
// thread) share, with what guards each part. Only the engine and its cycle
// include this: the window and the demo read the engine through its methods.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "app/engine/EngineDefaults.h"
#include "app/engine/MotorModes.h"
#include "app/engine/TtlOutput.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpHighTime.h"
#include "core/util/cpMutex.h"
#include "scoring/ScoreRuleSet.h"

struct EngineState {
  // Guards the epoch buffers and lines.
  cpMutex bufferMutex;
  // Guards the results of each epoch's evaluation below. Never held
  // together with the buffer mutex.
  cpMutex decisionMutex;

  // The deprivation rules and the PC schedule (their own lock serialises
  // evaluation with editing).
  ScoreRuleSet rules;

  // ---- under the decision mutex
  ScoreCode score JEX_GUARDED_BY(decisionMutex) = kScoreUnscored;
  std::optional<ScoreRuleMatch> matchedRule JEX_GUARDED_BY(decisionMutex);
  int remainingHold JEX_GUARDED_BY(decisionMutex) = 0;  // whole seconds, never below 0
  bool noSignal JEX_GUARDED_BY(decisionMutex) = false;

  // ---- values the GUI sets and device threads read (the epoch cycle takes
  // the mode, recording and pulse settings at each epoch's end)
  std::atomic<int> motorMode{kMotorModeRuleTrigger};
  std::atomic<bool> recording{false};
  std::atomic<bool> ttlPulseEnabled{false};
  std::atomic<bool> ttlIdlesHigh{false};
  std::atomic<int> ttlPulseWidthMs{kDefaultTtlPulseWidthMs};
  std::atomic<bool> dipSwitch{false};
  std::atomic<int> wakeOffDelay{kDefaultWakeOffDelay};
  // The epoch whose end switches recording off (0: none).
  std::atomic<int64_t> lastRecordedEpoch{0};

  // ---- written by the epoch cycle (under the decision mutex), the user's
  // switch and the reset report; read by the display tick
  std::atomic<uint8_t> motorDecision{0};
  // The motor state last carried to the hardware.
  std::atomic<uint8_t> motorState{0};
  // Every level the engine sends to the TTL line, and the pending pulse.
  TtlOutput ttl{ttlPulseEnabled, ttlIdlesHigh};
  // Seconds to the deprivation unit's next reverse.
  std::atomic<int16_t> reverseCountdown{0};
};
