// The scaling of a converter channel: codes to volts from the bit count, the
// reference voltages and the gain in front of the converter.
#pragma once

#include <cstdint>

class AnalogProperties {
 public:
  AnalogProperties() { Recalculate(); }
  AnalogProperties(uint8_t bits, double vrefPlus, double vrefMinus, double gain)
      : bits(bits), vrefPlus(vrefPlus), vrefMinus(vrefMinus), gain(gain) {
    Recalculate();
  }

  uint8_t GetBits() const { return static_cast<uint8_t>(bits); }
  // (code + 0.5) x volts per count + offset.
  double CodeToValue(int32_t code) const { return (static_cast<double>(code) + 0.5) * voltsPerCount + offset; }
  // levels = 2^bits (saturated at the largest uint32 from 32 bits on),
  // offset = 0, step = (VRef+ - VRef-) / 2^bits, volts per count = step / gain.
  void Recalculate();

  // The set fields. The bit count is kept in 32 bits so that the "Bits"
  // parameter, an unsigned 32-bit variable, can be bound to it.
  uint32_t bits = 16;
  double vrefPlus = 5.0;
  double vrefMinus = 0.0;
  double gain = 1.0;
  // Derived by Recalculate (offset may be set after it).
  uint32_t levels = 0;
  double voltsPerCount = 0;
  double offset = 0;
  double step = 0;
};

// The shared scalings of the RF pods' channels: 8 bits over 1.259375 V and
// 10 bits over 2.25 V, gain 1.
const AnalogProperties& GetRfAnalogProperties8Bit();
const AnalogProperties& GetRfAnalogProperties10Bit();
