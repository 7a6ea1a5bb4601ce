// The command sets of the RF pod families. An RF pod is reached only through
// the wireless receiver: once the receiver is connected to a pod, commands
// with the pod's own names go to the receiver, which relays them. A command
// set holds one family's commands and the receiver they are sent through
// (not owned; null until Bind); every operation returns kPodNoEngine (1) and
// sends nothing while no receiver is bound, and otherwise the result of the
// receiver's Query (kPodOk success). A failed query leaves the outputs as
// they were.
//
// Bias codes. Each family's bias travels as an unsigned code of fixed width;
// a voltage is turned into the code below it (truncated) and clamped to what
// the field carries, never wrapped:
//   5311: 12 bits over 2.5 V from -1.2325 V (0.6104 mV a count), sent in a
//         16-bit field; codes above 40 go out 40 lower, and the pod reports
//         its code 40 lower than it applies it, so the voltage survives a
//         write and a read-back (codes of 40 or less read back 40 higher).
//   5461: 10-bit scaling over 2.25 V (2.197 mV a count) in 8-bit fields:
//         0 to 0.5614 V.
//   5462: 8 bits over 1.259375 V (4.919 mV a count): 0 to 1.2569 V.
// The voltage of a code is (code + 0.5) x volts per count + offset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/pod/PodCommand.h"
#include "core/pod/PodResult.h"
#include "core/streams/AnalogProperties.h"

class p5463;

// The scalings of the bias codes (offset -1.2325 V for the 5311, 0 otherwise).
const AnalogProperties& rf_bias_scaling_5311();
const AnalogProperties& rf_bias_scaling_5461();
const AnalogProperties& rf_bias_scaling_5462();

// What the commands of all three sets share.
class RfPodCommandSet {
 public:
  RfPodCommandSet(const RfPodCommandSet&) = delete;
  RfPodCommandSet& operator=(const RfPodCommandSet&) = delete;

  // Keeps the receiver and adds the set's commands to its registry (a
  // command of the same name is replaced). Null unbinds.
  void Bind(p5463* receiver);
  std::span<const PodCommand> GetCommands() const { return commands_; }
  // The family's name of a command: "5462_" + "GetBias".
  std::string Name(const char* command) const { return prefix_ + command; }

  // The bias scaling and the range of voltages the codes reach.
  const AnalogProperties& GetBiasScaling() const { return scaling_; }
  double GetMinBias() const;
  double GetMaxBias() const;

  // Bound to a receiver.
  bool IsBound() const { return receiver != nullptr; }
  p5463* receiver = nullptr;

 protected:
  RfPodCommandSet(std::string prefix, const AnalogProperties& scaling, uint32_t largestCode);
  ~RfPodCommandSet();
  // The code of a voltage: truncated and clamped to 0 ... largest code.
  uint32_t VoltsToCode(double volts) const;
  double CodeToVolts(uint32_t code) const { return scaling_.CodeToValue(static_cast<int32_t>(code)); }

  std::string prefix_;
  const AnalogProperties& scaling_;
  uint32_t largestCode_;
  std::vector<PodCommand> commands_;
};

// 5311 and 5466 pods (device types 23, 24, 28, 29): 12 commands.
class p5311_CommandSet : public RfPodCommandSet {
 public:
  static constexpr uint32_t kLargestCode = 4095;

  p5311_CommandSet();
  ~p5311_CommandSet();

  PodResult SetID(uint16_t id);
  PodResult SetFreq(uint8_t freq, uint8_t band);
  PodResult SetBias(double volts);
  PodResult GetBias(double* volts);
  PodResult SetConfig(uint8_t configuration);
  PodResult SetSampleRate(uint16_t rate);

  // The code sent for a voltage, and the voltage of a code the pod reports.
  static uint16_t BiasToWire(double volts);
  static double WireToBias(uint16_t code);
};

// 5461 and 5462 pods: 16 commands each, the same but for the name prefix
// and the bias scaling.
class RfBioCommandSet : public RfPodCommandSet {
 public:
  static constexpr uint32_t kLargestCode = 255;

  PodResult SetBias(double bias1, double bias2);
  PodResult GetBias(double* bias1, double* bias2);
  PodResult SetChannel2(bool enable);
  // On success: enabled when the pod answered 1.
  PodResult GetChannel2(bool* enabled);
  PodResult SetSecondsPerSample(uint8_t samples);
  PodResult SetFreq(uint8_t freq, uint8_t band);
  PodResult SetVrefCorrection(uint8_t correction);
  PodResult SetID(uint16_t id);

  uint8_t BiasToWire(double volts) const { return static_cast<uint8_t>(VoltsToCode(volts)); }
  double WireToBias(uint8_t code) const { return CodeToVolts(code); }

 protected:
  RfBioCommandSet(const std::string& prefix, const AnalogProperties& scaling);
  ~RfBioCommandSet();
};

// 5461 pods (device types 26, 27).
class p5461_CommandSet : public RfBioCommandSet {
 public:
  p5461_CommandSet();
};

// 5462 pods (device types 19-22).
class p5462_CommandSet : public RfBioCommandSet {
 public:
  p5462_CommandSet();
};
