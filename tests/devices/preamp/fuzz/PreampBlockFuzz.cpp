/*
 * Splits a fuzz input into length-prefixed blocks and feeds them, in order, to one decoder
 * instance, so sequence and gap state carry from block to block. The first byte's low bit chooses
 * the 5310 block decoder, whose settings come from the next nine bytes, or the 5900 record
 * decoder. Outputs count values, records and gaps, and every broken rule calls abort so the fuzzer
 * and sanitizers report it.
 */
#include "devices/preamp/fuzz/PreampBlockFuzz.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "devices/preamp/p5310_BlockDecoder.h"
#include "devices/preamp/p5900_RecordDecoder.h"

namespace {

// abort, unlike assert, still fires when NDEBUG is set.
void Require(bool rule) {
  if (!rule) std::abort();
}

struct PreampOutput : p5310_BlockDecoder::Output {
  int gaps = 0;
  size_t values = 0;
  void OnGap() override { ++gaps; }
  void OnValue(int channel, double value) override {
    Require(channel >= 0 && channel < 4);
    Require(std::isfinite(value));
    ++values;
  }
};

struct PrototypeOutput : p5900_RecordDecoder::Output {
  int gaps = 0;
  size_t records = 0;
  void OnGap() override { ++gaps; }
  void OnRecord(int16_t, int16_t) override { ++records; }
};

// The blocks of the input: a length byte, then up to that many bytes.
std::vector<std::vector<uint8_t>> Blocks(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> blocks;
  size_t at = 0;
  while (at < size) {
    // A length byte of 0 gives an empty block; with input {3, a, b} the block is cut to {a, b}.
    const size_t length = data[at++];
    const size_t taken = std::min(length, size - at);
    blocks.emplace_back(data + at, data + at + taken);
    at += taken;
  }
  return blocks;
}

void FuzzPreamp(const uint8_t* data, size_t size) {
  if (size < 9) return;
  static const uint16_t kRates[] = {125, 250, 500, 1000, 2000, 400};
  p5310_block_settings_t settings;
  settings.sample_rate = kRates[data[0] % 6];
  for (size_t c = 0; c < 4; ++c) {
    settings.desired_rate[c] = static_cast<uint16_t>(data[1 + c] % 6);
    // Offsets run from -8 to 7; a set high bit turns the channel's stream off.
    settings.zero_offset[c] = static_cast<int16_t>((data[5 + c] & 0x0F) - 8);
    settings.volts_per_count[c] = 4.096 / 16384 / (50.0 * 49.259);
    settings.preamp_offset[c] = 1.5f * static_cast<float>(c);
    settings.has_stream[c] = (data[5 + c] & 0x80) == 0;
  }
  p5310_BlockDecoder decoder;
  for (const auto& block : Blocks(data + 9, size - 9)) {
    PreampOutput out;
    // Taken before decoding so an ignored block can be shown to leave the sequence state alone.
    const bool hadSequence = decoder.HasSequenceForTesting();
    const uint16_t sequence = decoder.LastSequenceForTesting();
    const auto result = decoder.Decode(block.data(), block.size(), settings, out);
    // Whole 8-byte groups hold four samples each, after a 2-byte lead when the length is 2 past a
    // multiple of 8: 18 bytes give 4 × 2 = 8 samples; remainders other than 0 and 2 must be
    // ignored.
    const size_t rest = block.size() % 8;
    const size_t samples = 4 * ((block.size() - (rest == 2 ? 2 : 0)) / 8);
    if (rest != 0 && rest != 2) {
      Require(result == p5310_BlockDecoder::Result::kIgnored);
      Require(decoder.HasSequenceForTesting() == hadSequence && decoder.LastSequenceForTesting() == sequence);
    }
    if (result != p5310_BlockDecoder::Result::kDecoded) Require(out.values == 0);
    Require(out.values <= samples);
    Require(out.gaps <= 1);
    if (result == p5310_BlockDecoder::Result::kReset) {
      for (size_t i = (rest == 2 ? 2 : 0); i + 1 < block.size(); i += 2) {
        // (i - rest) / 2 % 4 is the sample's channel after the lead.
        const auto sample = static_cast<int16_t>(block[i] | (block[i + 1] << 8));
        Require(sample == settings.zero_offset[((i - rest) / 2) % 4]);
      }
    }
  }
}

void FuzzPrototype(const uint8_t* data, size_t size) {
  p5900_RecordDecoder decoder;
  for (const auto& block : Blocks(data, size)) {
    PrototypeOutput out;
    const bool accepted = decoder.Decode(block.data(), block.size(), out);
    // Blocks must be whole 6-byte records: 12 bytes give 2 records, while 13 are refused with no
    // output.
    Require(accepted == (block.size() % 6 == 0));
    if (!accepted) Require(out.gaps == 0 && out.records == 0);
    if (accepted) Require(out.records == block.size() / 6);
    Require(out.gaps <= static_cast<int>(p5900_RecordDecoder::kMaxGaps * out.records));
  }
}

}  // namespace

int FuzzPreampBlockInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    FuzzPrototype(data + 1, size - 1);
  else
    FuzzPreamp(data + 1, size - 1);
  return 0;
}
