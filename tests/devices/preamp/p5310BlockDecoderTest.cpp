// The preamplifier's sample blocks: reset reports, numbering gaps, averaging
// at each desired rate and the preamp offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/preamp/p5310_BlockDecoder.h"

namespace {

using Result = p5310_BlockDecoder::Result;

// Recorded collects what the decoder puts out: a count of gaps and each (channel, value) in
// arrival order. Of picks out one channel's values.
struct Recorded : p5310_BlockDecoder::Output {
  int gaps = 0;
  std::vector<std::pair<int, double>> values;
  void OnGap() override { ++gaps; }
  void OnValue(int channel, double value) override { values.push_back({channel, value}); }
  std::vector<double> Of(int channel) const {
    std::vector<double> found;
    for (const auto& [c, v] : values)
      if (c == channel) found.push_back(v);
    return found;
  }
};

// Volts per count 1e-6 and no offset: a code of c gives (c + 0.5) uV.
p5310_block_settings_t Settings(uint16_t rate = 500, uint16_t desired = 4) {
  p5310_block_settings_t s;
  s.sample_rate = rate;
  s.desired_rate.fill(desired);
  s.volts_per_count.fill(1e-6);
  s.has_stream.fill(true);
  return s;
}

// Each 16-bit word goes out low byte first. The optional sequence number comes before the frames,
// and each 8-byte frame holds four channel codes.
std::string Block(std::vector<std::array<int16_t, 4>> frames, int sequence = -1) {
  std::string raw;
  auto put = [&](uint16_t v) {
    raw.push_back(static_cast<char>(v & 0xFF));
    raw.push_back(static_cast<char>(v >> 8));
  };
  if (sequence >= 0) put(static_cast<uint16_t>(sequence));
  for (const auto& f : frames)
    for (int16_t v : f) put(static_cast<uint16_t>(v));
  return raw;
}

Result Decode(p5310_BlockDecoder& decoder, const std::string& raw, const p5310_block_settings_t& s, Recorded& out) {
  return decoder.Decode(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), s, out);
}

TEST(p5310BlockDecoderTest, ResetReportsAndIgnoredLengths) {
  p5310_BlockDecoder decoder;
  Recorded out;
  auto s = Settings();
  // An empty block and a block holding only its sequence number both report a reset. The second
  // still records 7 as the last sequence.
  EXPECT_EQ(Decode(decoder, "", s, out), Result::kReset);
  EXPECT_EQ(Decode(decoder, Block({}, 7), s, out), Result::kReset);  // the sequence number alone
  EXPECT_EQ(decoder.LastSequenceForTesting(), 7);
  // With a zero offset set, a block whose every frame equals it is a reset. Changing one code,
  // channel 2 to 1, makes the same block decode: 2 frames × 4 channels = 8 values.
  s.zero_offset = {5, -3, 0, 100};
  EXPECT_EQ(Decode(decoder, Block({{5, -3, 0, 100}, {5, -3, 0, 100}}, 8), s, out), Result::kReset);
  EXPECT_EQ(Decode(decoder, Block({{5, -3, 0, 100}, {5, -3, 1, 100}}, 9), s, out), Result::kDecoded);
  EXPECT_EQ(out.values.size(), 8u);
  // Neither 12 nor 7 bytes makes whole 8-byte frames, with or without a 2-byte sequence number.
  // Both are ignored, leaving the last sequence at 9 and no gap.
  EXPECT_EQ(Decode(decoder, std::string(12, '\1'), s, out), Result::kIgnored);
  EXPECT_EQ(Decode(decoder, std::string(7, '\1'), s, out), Result::kIgnored);
  EXPECT_EQ(decoder.LastSequenceForTesting(), 9);
  EXPECT_EQ(out.gaps, 0);
}

TEST(p5310BlockDecoderTest, GapsAreCountedModulo65536) {
  struct Case {
    std::vector<int> sequence;
    int gaps;
  };
  // One gap is counted per break in numbering, not per missing block, so 7 then 9 is one. 65535 to
  // 0 wraps without a gap, while 65534 to 0 skips 65535. A repeated 9 counts too, and a single
  // block has nothing to compare with.
  for (const Case& c : {Case{{7, 9}, 1}, Case{{7, 8}, 0}, Case{{65535, 0}, 0}, Case{{65534, 0}, 1},
                        Case{{0, 1, 2, 3}, 0}, Case{{3}, 0}, Case{{9, 9}, 1}}) {
    p5310_BlockDecoder decoder;
    Recorded out;
    for (int n : c.sequence) Decode(decoder, Block({{1, 1, 1, 1}}, n), Settings(), out);
    EXPECT_EQ(out.gaps, c.gaps) << c.sequence.front() << " then " << c.sequence.back();
  }
}

TEST(p5310BlockDecoderTest, EachChannelAveragesAtItsDesiredRate) {
  // Index 4 passes every sample at any rate; index 0 at 250 Hz averages 250.
  EXPECT_EQ(p5310_BlockDecoder::Divisor(4, 500), 1u);
  EXPECT_EQ(p5310_BlockDecoder::Divisor(0, 250), 250u);
  // A divisor is samples per value: 2000 / 400 gives 5 values a second, and 1000 / 40 gives 25.
  // Index 3 keeps 125 a second, with 1000 / 8 and 125 / 1.
  EXPECT_EQ(p5310_BlockDecoder::Divisor(1, 2000), 400u);
  EXPECT_EQ(p5310_BlockDecoder::Divisor(2, 1000), 40u);
  EXPECT_EQ(p5310_BlockDecoder::Divisor(0, 400), 125u);  // any other rate
  EXPECT_EQ(p5310_BlockDecoder::Divisor(3, 1000), 8u);   // 125 values a second
  EXPECT_EQ(p5310_BlockDecoder::Divisor(3, 125), 1u);

  p5310_BlockDecoder decoder;
  Recorded out;
  auto s = Settings(250, 4);
  // Channel 0 passes all 250 samples, and channel 1 averages all 250 into one value. Channel 2 has
  // no stream, and channel 3 passes each sample less its 10.0 offset, so code 20 gives 20.5 − 10 =
  // 10.5.
  s.desired_rate = {4, 0, 2, 4};
  s.preamp_offset = {0.0f, 0.0f, 0.0f, 10.0f};
  s.has_stream[2] = false;
  std::vector<std::array<int16_t, 4>> frames;
  for (int k = 0; k < 250; ++k) frames.push_back({static_cast<int16_t>(k), static_cast<int16_t>(k), 3, 20});
  EXPECT_EQ(Decode(decoder, Block(frames), s, out), Result::kDecoded);
  EXPECT_EQ(out.Of(0).size(), 250u);
  // Code 17 gives 17 + 0.5 = 17.5.
  EXPECT_DOUBLE_EQ(out.Of(0)[17], 17.5);
  ASSERT_EQ(out.Of(1).size(), 1u);
  EXPECT_NEAR(out.Of(1)[0], 125.0, 1e-9);  // the mean of (k + 0.5) for k < 250
  EXPECT_TRUE(out.Of(2).empty());          // no stream
  EXPECT_NEAR(out.Of(3)[0], 10.5, 1e-9);   // less the preamp offset
}

TEST(p5310BlockDecoderTest, ADivisorChangeStartsTheSumAfresh) {
  p5310_BlockDecoder decoder;
  Recorded out;
  // At desired rate 0 and 250 Hz each value needs 250 samples, so 100 frames give none.
  auto s = Settings(250, 0);  // 250 samples a value
  std::vector<std::array<int16_t, 4>> frames(100, {1000, 1000, 1000, 1000});
  Decode(decoder, Block(frames), s, out);
  EXPECT_TRUE(out.values.empty());
  s.desired_rate.fill(2);  // now 10 a value: the 100 summed before do not count
  // If the 100 earlier samples of 1000.5 still counted, the value would be far above 2.5. Only the
  // ten codes of 2, averaged, give 2.5.
  Decode(decoder, Block(std::vector<std::array<int16_t, 4>>(10, {2, 2, 2, 2})), s, out);
  ASSERT_EQ(out.Of(0).size(), 1u);
  EXPECT_NEAR(out.Of(0)[0], 2.5, 1e-9);
}

}  // namespace
