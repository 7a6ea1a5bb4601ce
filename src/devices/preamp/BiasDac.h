// The 16-bit DACs of the preamplifier family: bias and pump voltages from
// -2.048 to +2.048 V in codes 0 to 65535.
#pragma once

#include <cstdint>

namespace bias_dac {

constexpr double kVoltsPerCount = 4.096 / 65536.0;
constexpr double kOffset = -2.048;

// The code of a voltage, truncated toward zero and clamped to 0..65535 (a
// value beyond the range gives the nearer end, never a wrapped code); 0 for
// a value that is not a number.
uint16_t CodeOfVolts(double volts);
// The voltage a code stands for: (code + 0.5) x volts per count + offset.
double VoltsOfCode(uint16_t code);

}  // namespace bias_dac
