/*
 * Turns raw sample blocks into averaged per-channel values. Decode first checks the length and
 * reads the optional sequence number to spot gaps. It then treats a block of nothing but zero
 * offsets as a reset. Otherwise it scales each sample, adds it to a running sum per channel, and
 * emits the mean once Divisor's count of samples is reached. Sums, counts and the last divisor
 * persist across blocks, so one value can span several blocks.
 */
#include "devices/preamp/p5310_BlockDecoder.h"

namespace {

// Four little-endian int16 samples per frame, channel 0 first.
constexpr size_t kFrameBytes = 8;

int16_t ReadInt16(const uint8_t* bytes) {
  // The low byte comes first; the cast through uint16_t makes bytes 0xFF,0xFF read as -1.
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace

uint32_t p5310_BlockDecoder::Divisor(uint16_t desiredRate, uint16_t sampleRate) {
  // Columns: any other rate (as 125 Hz), 250, 500, 1000, 2000 Hz.
  static constexpr uint32_t kTable[5][5] = {
      {125, 250, 500, 1000, 2000},  // 1 Hz
      {25, 50, 100, 200, 400},      // 5 Hz
      {5, 10, 20, 40, 80},          // 25 Hz
      {1, 2, 4, 8, 16},             // 125 Hz
      {1, 1, 1, 1, 1},              // System
  };
  // An unknown index passes every sample through, like "System".
  if (desiredRate > 4) return 1;
  size_t column = 0;
  switch (sampleRate) {
    case 250: column = 1; break;
    case 500: column = 2; break;
    case 1000: column = 3; break;
    case 2000: column = 4; break;
    default: column = 0; break;
  }
  // Example: index 0 (1 Hz) at 500 Hz selects column 2, so 500 samples make one value.
  return kTable[desiredRate][column];
}

p5310_BlockDecoder::Result p5310_BlockDecoder::Decode(const uint8_t* data, size_t length,
                                                      const p5310_block_settings_t& settings, Output& output) {
  const size_t rest = length % kFrameBytes;
  // Length 10 leaves remainder 2 (a sequence number plus one frame); length 9 is ignored. Null
  // data with length 0 passes, has no frames, and so reports kReset.
  if ((rest != 0 && rest != 2) || (!data && length)) return Result::kIgnored;
  if (rest == 2) {
    const auto sequence = static_cast<uint16_t>(data[0] | (data[1] << 8));
    // The cast makes numbering wrap: after 65535, a block numbered 0 is not a gap.
    if (hasSequence_ && sequence != static_cast<uint16_t>(lastSequence_ + 1)) output.OnGap();
    hasSequence_ = true;
    lastSequence_ = sequence;
  }
  const uint8_t* frames = data + rest;
  const size_t frameCount = (length - rest) / kFrameBytes;

  // A block of nothing but zeroed inputs is the unit telling of its reset.
  bool zeroed = true;
  // The scan stops at the first sample that differs from its channel's zero offset.
  for (size_t f = 0; f < frameCount && zeroed; ++f)
    for (size_t c = 0; c < 4 && zeroed; ++c)
      zeroed = ReadInt16(frames + f * kFrameBytes + 2 * c) == settings.zero_offset[c];
  if (zeroed) return Result::kReset;

  for (size_t f = 0; f < frameCount; ++f) {
    for (size_t c = 0; c < 4; ++c) {
      if (!settings.has_stream[c]) continue;
      const uint32_t divisor = Divisor(settings.desired_rate[c], settings.sample_rate);
      // The sum restarts whenever the divisor changes, so no value mixes two averaging lengths.
      if (divisor != divisors_[c]) {
        divisors_[c] = divisor;
        counts_[c] = 0;
        sums_[c] = 0.0;
      }
      const int16_t sample = ReadInt16(frames + f * kFrameBytes + 2 * c);
      // Each scaled sample is divided before it is added, so after divisor samples the sum is the
      // mean. Example: divisor 4 and four samples each scaling to 2.0 give 4 × 0.5e6 = 2e6.
      sums_[c] += ((sample + 0.5) * settings.volts_per_count[c] + settings.offset[c]) * 1e6 / divisor;
      if (++counts_[c] >= divisor) {
        const double value = sums_[c] - settings.preamp_offset[c];
        sums_[c] = 0.0;
        counts_[c] = 0;
        output.OnValue(static_cast<int>(c), value);
      }
    }
  }
  return Result::kDecoded;
}
