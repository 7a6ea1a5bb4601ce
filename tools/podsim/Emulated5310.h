// The emulated preamplifier (model 5310): a pod of the current command set
// with four channels, answering from its own command table. It keeps every
// setting written to it (sample rate, per-channel high pass, low pass, DC
// type, gain and bias DAC code, ground control, the DAC sine generator, both
// generations of TTL lines, debounce, offsets) so that each reads back, and
// refuses (does not answer) values outside what the unit takes: a rate other
// than 125, 250, 500, 1000 or 2000 Hz, a high-pass index above 3, a DC type
// above 1, a gain index above 7 or a channel above 3.
//
// Its head-stage identification ("GetADC") is 250 unless a test sets
// another. Streaming sends a block every 20 ms: a little-endian uint16
// sequence number, then rate / 50 frames of four little-endian int16
// samples, each channel's code fixed by the test. It reports resets (a
// block of zeroed inputs, or of its sequence number alone) and TTL input
// changes (ids 128 and 133) when a test asks.
//
// It works at 250,000 baud only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

class Emulated5310 {
 public:
  static constexpr int kBaudRate = 250000;
  static constexpr const char* kDescription = "5310";  // of its emulated FTDI device
  static constexpr uint16_t kDeviceType = 8;
  static constexpr int kBlockMilliseconds = 20;

  // The per-channel settings as they travel on the wire.
  struct Channel {
    uint8_t highPass = 0;
    uint32_t lowPass = 10000;  // hundredths of a hertz
    uint8_t dcType = 1;
    uint8_t gain = 0;
    uint16_t dac = 32768;       // bias DAC code
    uint8_t sineFrequency = 0;  // tenths of a hertz
    uint8_t sineAmplitude = 0;
    uint8_t sineEnabled = 0;
    bool operator==(const Channel&) const = default;
  };
  // Both generations of TTL lines.
  struct Ttl {
    uint8_t out = 0;                    // first generation: output level
    uint8_t in = 0;                     // first generation: input level
    uint8_t events = 0;                 // "EnableTTLEvents" (line 1)
    uint8_t events2 = 0;                // "EnableTTLEvents2" (line 2)
    std::array<uint8_t, 2> mode{3, 3};  // per line: 3 input, else an output at that level
    std::array<uint8_t, 2> level{};     // per line: the input level
    std::array<uint8_t, 2> delay{};     // debounce
    std::array<uint8_t, 2> rising{};
    bool operator==(const Ttl&) const = default;
  };

  Emulated5310();
  ~Emulated5310();
  Emulated5310(const Emulated5310&) = delete;
  Emulated5310& operator=(const Emulated5310&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }

  // ---- the unit's state
  uint16_t GetSampleRate() const;
  Channel GetChannel(int channel) const;
  Ttl GetTtl() const;
  uint8_t GetGroundControl() const;
  uint8_t GetCycleEnable() const;
  // The offsets "GetOffsets" reports ([channel][high-pass index]) and those
  // the next "MeasureOffsets" finds (and keeps).
  void SetOffsets(const std::array<int16_t, 16>& offsets);
  void SetMeasuredOffsets(const std::array<int16_t, 16>& offsets);
  std::array<int16_t, 16> GetOffsets() const;

  // ---- what a test sets or makes happen
  void SetIdentification(uint16_t adc);
  // The code each channel's samples carry while streaming.
  void SetSampleCodes(const std::array<int16_t, 4>& codes);
  // The sequence number of the next block.
  void SetNextSequence(uint16_t sequence);
  // A block of frames with the next sequence number (numbered: true).
  void SendFrames(const std::vector<std::array<int16_t, 4>>& frames, bool numbered = true);
  // The unit restarted: streaming stops and a reset block goes out, of one
  // zeroed frame (its offsets at each channel's high pass) or, with
  // `sequenceOnly`, of the sequence number alone.
  void ReportReset(bool sequenceOnly = false);
  // A TTL input changes: line 1 reports with id 128, line 2 with id 133.
  void SetTtlInput(int line, uint8_t level);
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
