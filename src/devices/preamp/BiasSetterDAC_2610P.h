// The bias setter (pod device type 15, "Bias Setter DAC - 2610P"): a small
// pod that sets the bias voltage of a one- or two-channel head stage with a
// 10-bit DAC over 0 to 2.5 V. Its exchanges are slow: replies may take 7 s
// (plus 6 s for the bias commands), and each is tried twice at most. It
// works at 9,600 baud.
#pragma once

#include <cstdint>

#include "core/pod/PodDevice.h"
#include "core/streams/AnalogProperties.h"

class BiasSetterDAC_2610P : public PodDevice {
 public:
  static constexpr uint16_t kDeviceType = 15;
  static constexpr int kBaudRate = 9600;
  static constexpr int kReplyTimeoutMs = 7000;
  static constexpr int kRetries = 1;
  // The largest code of the 10-bit DAC.
  static constexpr uint16_t kMaxCode = 1023;
  // Head-stage types "Get BD Type" answers with.
  enum class HeadStage { kOneChannel, kTwoChannels, kUnknown };

  BiasSetterDAC_2610P();

  // The pod has no serial number of its own to write or read.
  bool ProgramSerialNumber(uint32_t) override { return false; }
  bool ReadSerialNumber(uint32_t*) override { return false; }

  // "Set Bias" with the code; the query's result.
  PodResult SetBias(uint16_t code);
  // "Set Bias 2" with both codes and the second channel's enable flag.
  PodResult SetBias2(uint16_t code1, uint16_t code2, uint8_t enable);
  PodResult GetBias(uint16_t* code);
  PodResult GetBias2(uint16_t* code1, uint16_t* code2, uint8_t* enabled);
  PodResult GetHeadStageType(uint8_t* type);

  // 'B' or 'b' is the one-channel head stage; 'C', 'D', 'c' or 'd' a
  // two-channel one.
  static HeadStage ClassifyHeadStage(uint8_t type);
  // Volts (narrowed to single precision) to a code: truncated toward zero
  // and clamped to 0..1023; 0 for a value that is not a number.
  static uint16_t VoltsToCode(double volts);
  // (code + 0.5) x 2.5 / 1024, narrowed to single precision.
  static float CodeToVolts(uint16_t code);
  static const AnalogProperties& Scale();

  // Puts the link settings back (reply time-out, retries) and, on an FTDI
  // connection, its baud rate; a connection of another kind keeps its rate.
  void UseWorkingLink();
};
