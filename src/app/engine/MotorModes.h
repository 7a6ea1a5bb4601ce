// The motor modes of the deprivation output and the scores the engine
// treats specially.
#pragma once

#include <cstdint>

#include "scoring/ScoreCode.h"

// The mode selector's button ids double as the mode values.
inline constexpr int kMotorModeUserSet = 22;      // "User Set": the user decides
inline constexpr int kMotorModeRuleTrigger = 23;  // "Rule Trigger": the rules decide
inline constexpr int kMotorModePcSchedule = 24;   // "PC Schedule": the schedule, then the rules

inline bool IsMotorMode(int mode) { return mode >= kMotorModeUserSet && mode <= kMotorModePcSchedule; }
// Modes in which every epoch is evaluated.
inline bool EvaluatesRules(int mode) { return mode == kMotorModeRuleTrigger || mode == kMotorModePcSchedule; }

// The score of the "No Signal" first rule; the records carry "unscored" for it.
inline constexpr ScoreCode kNoSignalScore = 64;

// The deprivation unit's modes.
inline constexpr uint8_t kUnitModePanel = 0;  // driven from its own panel
inline constexpr uint8_t kUnitModePc = 1;     // driven by the computer
