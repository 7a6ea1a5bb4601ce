// The emulated high-voltage prototype (model 5900): a pod of the current
// command set answering from its own command table. It keeps its DAC codes
// (channel 0 the bias, 1 and 2 the pumps), ground control, high-voltage
// switches, CMA pump, solenoid and the injections it was asked for, answers
// its high-voltage current and voltage readings, and streams one 6-byte
// record every 100 ms while streaming: a little-endian uint16 sequence
// number and the signed codes of "Bias Offset" and "Data", fixed by the test.
// It refuses (does not answer) a DAC channel above 2.
//
// It works at 19,200 baud only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

class Emulated5900 {
 public:
  static constexpr int kBaudRate = 19200;
  static constexpr const char* kDescription = "5900";  // of its emulated FTDI device
  static constexpr uint16_t kDeviceType = 16;
  static constexpr int kRecordMilliseconds = 100;

  struct Switches {
    uint8_t highVoltage = 0;
    uint8_t positive = 0;
    uint8_t negative = 0;
    uint8_t cmaPump = 0;
    uint8_t solenoid = 0;
    uint8_t ground = 0;
    bool operator==(const Switches&) const = default;
  };
  struct Injection {
    uint16_t timeMs;
    uint8_t positive;
  };
  // One record as it travels: sequence number and the two codes.
  struct Record {
    uint16_t sequence;
    int16_t biasOffset;
    int16_t data;
  };

  Emulated5900();
  ~Emulated5900();
  Emulated5900(const Emulated5900&) = delete;
  Emulated5900& operator=(const Emulated5900&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }

  // ---- the unit's state
  std::array<uint16_t, 3> GetDacCodes() const;
  Switches GetSwitches() const;
  std::vector<Injection> GetInjections() const;

  // ---- what a test sets or makes happen
  void SetCodes(int16_t biasOffset, int16_t data);
  void SetHvReadings(uint16_t current, uint16_t voltage);
  void SetNextSequence(uint16_t sequence);
  // One block of these records, as they are.
  void SendRecords(const std::vector<Record>& records);
  // "TTL In" report (id 128) with the level.
  void SendTtlInput(uint8_t level);
  void SetSilent(bool silent);
  void Unplug();
  void Replug();

  static std::vector<SimCommand> CommandTable();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<EmulatedPod> pod_;
};

}  // namespace podsim
