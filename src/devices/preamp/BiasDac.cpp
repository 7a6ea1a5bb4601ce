/*
 * Converts between the family's 16-bit DAC codes and volts. For example, 0 V gives trunc(2.048 /
 * 0.0000625) = 32768, and code 32768 maps back to 0.00003125 V.
 */
#include "devices/preamp/BiasDac.h"

#include <algorithm>
#include <cmath>

namespace bias_dac {

uint16_t CodeOfVolts(double volts) {
  if (std::isnan(volts)) return 0;
  const double code = std::trunc((volts - kOffset) / kVoltsPerCount);
  return static_cast<uint16_t>(std::clamp(code, 0.0, 65535.0));
}

double VoltsOfCode(uint16_t code) { return (code + 0.5) * kVoltsPerCount + kOffset; }

}  // namespace bias_dac
