// The emulated acquisition unit (model 5730): a pod of the current command
// set that answers the unit's commands, keeps its configuration, TTL lines
// and clock, and streams sample blocks in real time at its configured rate,
// carrying the synthetic mouse of MouseSleepSignal (EmulatedUnits.md).
//
// It works at 250,000 baud only. A test reaches the hypnogram (the ground
// truth of every epoch) and the signal's counters through it, raises TTL
// input events, reports a reset, silences or unplugs the unit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"
#include "podsim/Hypnogram.h"
#include "podsim/MouseSleepSignal.h"

namespace podsim {

class Emulated5730 {
 public:
  static constexpr int kBaudRate = 250000;
  static constexpr const char* kDescription = "5730";  // of its emulated FTDI device
  static constexpr uint16_t kDeviceType = 1;
  static constexpr unsigned kTtlEventId = 0x8001;
  // Sample blocks go out every 20 ms (rate / 50 sample times each).
  static constexpr int kBlockMilliseconds = 20;

  // What the unit holds, as it travels on the wire.
  struct Configuration {
    uint16_t eegLowpass = 4000;  // hundredths of a hertz
    uint8_t eegGain = 0;         // gain code 0-7
    uint16_t emgLowpass = 10000;
    uint8_t emgGain = 0;
    uint16_t sampleRate = 400;  // 400, 600, 800, 1000 or 2000
    bool operator==(const Configuration&) const = default;
  };

  struct Options {
    uint64_t seed = 1;
    // Null: a light phase drawn from the seed.
    std::shared_ptr<Hypnogram> hypnogram;
  };

  Emulated5730();
  explicit Emulated5730(const Options& options);
  ~Emulated5730();
  Emulated5730(const Emulated5730&) = delete;
  Emulated5730& operator=(const Emulated5730&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }

  // ---- ground truth
  std::shared_ptr<Hypnogram> GetHypnogram() const;
  // Signal time of the next sample and sample times produced so far.
  double SignalTime() const;
  uint64_t SampleTimes() const;
  // Samples that had to be limited to the converter's range.
  uint64_t ClippedSamples() const;

  // ---- the unit's state
  Configuration GetConfiguration() const;
  bool GetTtlOut() const;
  uint8_t GetTtlIn() const;
  uint8_t GetEnabledTtlEvents() const;
  // The clock fields as the unit would report them now (second, minute,
  // hour, day, month, two-digit year).
  void GetClock(uint8_t fields[6]) const;

  // ---- what a test makes happen
  // Sets the TTL input lines; a change of bit 0 raises an event packet when
  // events are enabled for that edge (bit 0 of the mask: rising, bit 1: falling).
  void SetTtlInput(uint8_t lines);
  // Sends a TTL event packet carrying this byte, whatever the mask.
  void SendTtlEvent(uint8_t lines);
  // The unit was reset: it forgets its configuration and TTL output, stops
  // streaming and sends one all-zero sample block (`groups` groups of 6 bytes).
  void ReportReset(int groups = 1);
  // A silent unit answers nothing and streams nothing (its samples are lost).
  void SetSilent(bool silent);
  // Pulls the cable; Replug puts it back.
  void Unplug();
  void Replug();

  // The unit's own command table (the base set, then the unit's commands).
  static std::vector<SimCommand> CommandTable();
  // True for the rates, gain codes and low-pass corners the unit takes.
  static bool IsValid(const Configuration& configuration);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<EmulatedPod> pod_;
};

}  // namespace podsim
