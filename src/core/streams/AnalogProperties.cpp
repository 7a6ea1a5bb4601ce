/*
 * Derives the code-to-volts figures from the set fields and keeps the two shared RF scalings.
 */
#include "core/streams/AnalogProperties.h"

#include <cmath>
#include <cstdint>

void AnalogProperties::Recalculate() {
  // For example, 10 bits over 2.25 V at gain 1 gives codes 1024 and step = voltsPerCount = 2.25 /
  // 1024 V.
  const double codes = std::ldexp(1.0, static_cast<int>(bits < 2048 ? bits : 2048));
  levels = codes >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(codes);
  offset = 0;
  step = (vrefPlus - vrefMinus) / codes;
  voltsPerCount = step / gain;
}

const AnalogProperties& GetRfAnalogProperties8Bit() {
  static const AnalogProperties properties(8, 1.259375, 0.0, 1.0);
  return properties;
}

const AnalogProperties& GetRfAnalogProperties10Bit() {
  static const AnalogProperties properties(10, 2.25, 0.0, 1.0);
  return properties;
}
