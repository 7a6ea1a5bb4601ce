// The score of an epoch: one byte with a name.
#pragma once

#include <cstdint>

using ScoreCode = uint8_t;

inline constexpr ScoreCode kScoreArtifact = 0;    // "artifact"
inline constexpr ScoreCode kScoreWake = 1;        // "wake"
inline constexpr ScoreCode kScoreNonRem = 2;      // "non-rem"
inline constexpr ScoreCode kScoreRem = 3;         // "REM"
inline constexpr ScoreCode kScoreSleep = 6;       // "sleep"
inline constexpr ScoreCode kScoreUnscored = 255;  // "unscored"

// "artifact", "wake", "non-rem", "REM", "sleep", "unscored", else "unknown".
const char* score_code_name(ScoreCode code);

// Only rules with these scores drive the deprivation output.
inline bool IsSleepScore(ScoreCode code) { return code == kScoreNonRem || code == kScoreRem || code == kScoreSleep; }
