// Where the deprivation decision goes: the two tables of the motor output
// (every display tick) and of the TTL pulse (every epoch end), and the TTL
// line's resting levels.
#pragma once

#include <cstdint>
#include <optional>

enum class MotorOutputTarget {
  kNothing,
  kDeprivationUnit,  // "SetMotorState" on the deprivation unit (passed on to its yoke)
  kTtlLevel,         // "SetTTLOut" on the acquisition unit, as a level
};

// A deprivation unit takes the decision except in "User Set" (it is then
// driven from its own panel). Without one, the acquisition unit's TTL line
// follows the decision as a level while TTL pulses are off.
MotorOutputTarget DecideMotorOutput(int motorMode, bool acquisitionAttached, bool deprivationAttached,
                                    bool ttlPulsesEnabled);

// The level that starts a pulse, when one is due: with pulses enabled, at a
// change of the decision, the active level opposite to the idle level.
std::optional<uint8_t> DecideTtlPulse(bool ttlPulsesEnabled, bool idlesHigh, bool decisionChanged);

// The level a finished pulse returns to.
inline uint8_t TtlIdleLevel(bool idlesHigh) { return idlesHigh ? 1 : 0; }

// The level the line is left at when the experiment ends: with pulses the
// idle level, as a level the decision's off (0), whatever "TTL Idles High" says.
inline uint8_t TtlOffLevel(bool ttlPulsesEnabled, bool idlesHigh) {
  return ttlPulsesEnabled ? TtlIdleLevel(idlesHigh) : 0;
}
