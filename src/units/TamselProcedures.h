// The sequences of waiting calls the acquisition unit's settings panel
// makes, as procedures for a worker thread: the window never waits for the
// unit. Each reads into, or sends from, a plain value.
#pragma once

#include <cstdint>
#include <optional>

#include "core/pod/PodResult.h"

class Tamsel1740;

// The unit's status as the panel shows it, and its TTL settings. Unset: the
// unit did not answer.
struct TamselReading {
  struct Status {
    uint16_t eegLowpass = 0;  // hundredths of a hertz
    uint8_t eegGain = 0;      // gain step codes
    uint16_t emgLowpass = 0;
    uint8_t emgGain = 0;
    uint16_t rate = 0;
    uint8_t major = 0;
    uint8_t minor = 0;
    uint16_t build = 0;
  };
  std::optional<Status> status;
  std::optional<uint8_t> ttlEvents;  // bit 0 rise, bit 1 fall
  std::optional<bool> ttlOut;
};

// Streaming off first when asked, then "GetStatus"; the TTL settings when asked.
TamselReading ReadTamsel(Tamsel1740& unit, bool stopStreaming, bool ttl);
// The TTL settings only (events, then output), stopping at the first not
// answered: a read-back once the unit answers again.
TamselReading ReadTamselTtl(Tamsel1740& unit);

// A configuration checked by the panel: sent with "SetConfig"; once the
// unit took it, its three streams get their gain (the gain step x the
// preamplifier gain x the board's gain) and the unit keeps the preamplifier gain.
struct TamselSettings {
  uint16_t eegLowpass = 0;
  uint8_t eegGain = 0;
  uint16_t emgLowpass = 0;
  uint8_t emgGain = 0;
  uint16_t rate = 0;
  float preampGain = 1.0f;
  double boardGain = 1.0;
};
PodResult ApplyTamselSettings(Tamsel1740& unit, const TamselSettings& settings);
