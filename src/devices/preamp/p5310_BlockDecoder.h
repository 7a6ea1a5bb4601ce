// The preamplifier's sample blocks, decoded apart from the device so that the
// decoder can be tested and fuzzed on its own.
//
// A block ("Binary", id 11) holds an optional two-byte sequence number (when
// its length modulo 8 is 2) followed by frames of four little-endian int16
// samples, channels 0 to 3. A block with no sample, or whose every sample
// equals its channel's zero offset, is the unit's reset report. Each channel
// averages `divisor` scaled samples into one value, less its preamp offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What the decoder reads of the configuration and the streams, taken once
// per block.
struct p5310_block_settings_t {
  uint16_t sample_rate = 500;              // the system rate, Hz
  std::array<uint16_t, 4> desired_rate{};  // desired-rate index per channel (0-4)
  std::array<int16_t, 4> zero_offset{};    // zero offset at the channel's high-pass index
  std::array<float, 4> preamp_offset{};
  std::array<double, 4> volts_per_count{};  // the stream's scaling
  std::array<double, 4> offset{};
  std::array<bool, 4> has_stream{};  // channels without a stream are skipped
};

class p5310_BlockDecoder {
 public:
  // What a block turns into, in order.
  class Output {
   public:
    virtual ~Output() = default;
    // Blocks went missing: one NaN for every stream and a restart of its clock.
    virtual void OnGap() = 0;
    // The mean of the last `divisor` samples of the channel, in the stream's unit.
    virtual void OnValue(int channel, double value) = 0;
  };
  enum class Result { kIgnored, kReset, kDecoded };

  // Unit samples averaged into one stream value, by desired-rate index and
  // system rate (250, 500, 1000, 2000 Hz, any other rate counted as 125 Hz):
  // each index gives the rate its name says ("1 Hz" ... "125 Hz"); 4,
  // "System", passes every sample on. 1 for an index above 4.
  static uint32_t Divisor(uint16_t desiredRate, uint16_t sampleRate);

  // Decodes one block: kIgnored for a length whose remainder modulo 8 is
  // neither 0 nor 2 (nothing changes), kReset for a reset report (nothing is
  // delivered; a sequence number it carries is kept), else kDecoded.
  Result Decode(const uint8_t* data, size_t length, const p5310_block_settings_t& settings, Output& output);

  // Blocks are numbered modulo 2^16; the first numbered block never counts
  // as a gap. The last number survives reconnections.
  bool HasSequenceForTesting() const { return hasSequence_; }
  uint16_t LastSequenceForTesting() const { return lastSequence_; }

 private:
  bool hasSequence_ = false;
  uint16_t lastSequence_ = 0;
  std::array<uint32_t, 4> counts_{};
  std::array<double, 4> sums_{};
  // The divisor the running sums were made with: a channel whose divisor
  // changes starts its sum afresh instead of finishing it with the new one.
  std::array<uint32_t, 4> divisors_{};
};
