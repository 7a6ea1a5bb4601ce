// What the end of an experiment knows of the outputs it switched off, and
// how the run log says it: the TTL line as the 5730 reported its level, the
// 5790's motor as the unit (and its yoked unit) answered the motor off.
// Only what the units said is told as known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/engine/EngineUnits.h"
#include "core/pod/PodResult.h"

// The TTL line at the end: the off level sent, then the unit asked the
// line's level; when it reported another, the off level sent once more and
// the unit asked again.
struct OffLevelReport {
  uint8_t offLevel = 0;
  int sends = 0;                         // off levels given to the link: 1, or 2 after another level was reported
  bool firstWritten = false;             // the first one was written to the link
  bool written = false;                  // the last one was written to the link
  std::optional<uint8_t> firstReported;  // the level reported after the first, when it was not the off level
  PodResult asked = kPodOk;              // how the last question ended
  uint8_t reported = 0;                  // its answer, when kPodOk
  int waitMs = 0;                        // the wait the last question had
};

// The run log's line on the TTL line; empty when the unit reported its off
// level after the first off level (nothing to tell).
std::string DescribeOffLevel(const OffLevelReport& report);

// What the end left the 5790's motor at, for the end's line: "the 5790's
// motor switched off", or which unit did not answer within how long and
// that its motor may still run.
std::string DescribeMotorOff(const MotorOffReport& report);
