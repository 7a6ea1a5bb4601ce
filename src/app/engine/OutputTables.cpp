/*
 * Chooses where the motor decision goes and whether a TTL pulse starts, from the motor mode, the
 * attached units and the user's TTL switches.
 */
#include "app/engine/OutputTables.h"

#include "app/engine/MotorModes.h"

MotorOutputTarget DecideMotorOutput(int motorMode, bool acquisitionAttached, bool deprivationAttached,
                                    bool ttlPulsesEnabled) {
  if (deprivationAttached) {
    // With a deprivation unit attached, the TTL line never gets the level, whatever the pulse
    // switch says.
    return motorMode == kMotorModeUserSet ? MotorOutputTarget::kNothing : MotorOutputTarget::kDeprivationUnit;
  }
  if (acquisitionAttached && !ttlPulsesEnabled) return MotorOutputTarget::kTtlLevel;
  return MotorOutputTarget::kNothing;
}

std::optional<uint8_t> DecideTtlPulse(bool ttlPulsesEnabled, bool idlesHigh, bool decisionChanged) {
  if (!ttlPulsesEnabled || !decisionChanged) return std::nullopt;
  return static_cast<uint8_t>(idlesHigh ? 0 : 1);
}
