/*
 * Maps each known score code to its shown name; any other byte, such as 4 or 5, gets "unknown".
 */
#include "scoring/ScoreCode.h"

const char* score_code_name(ScoreCode code) {
  switch (code) {
    case kScoreArtifact: return "artifact";
    case kScoreWake: return "wake";
    case kScoreNonRem: return "non-rem";
    case kScoreRem: return "REM";
    case kScoreSleep: return "sleep";
    case kScoreUnscored: return "unscored";
    default: return "unknown";
  }
}
