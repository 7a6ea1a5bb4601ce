// The receiver's raw data decoder on packets made by hand and by the
// emulated pods' own encoder, with a recording sink and a scripted clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/rf/RecordingSink.h"
#include "devices/rf/RfSampleDecoder.h"
#include "podsim/EmulatedRfPod.h"

namespace {

using rftest::Bytes;
using rftest::RecordingSink;

// Read casts the context pointer back to a ScriptedClock, so the pointer given to the decoder with
// it must be a live clock; tests move `seconds` forward to cross the decoder's one-second periods.
struct ScriptedClock {
  double seconds = 1000.0;
  static cpHighTime Read(void* self) { return cpHighTime(static_cast<ScriptedClock*>(self)->seconds); }
};

class DecoderTest : public ::testing::Test {
 protected:
  // clock_ is declared before decoder_, so it is built first and its address is valid when the
  // decoder takes it.
  DecoderTest() : decoder_(&ScriptedClock::Read, &clock_) {}

  // The default id marks the bytes as raw data; tests pass other ids to reach the keep-alive and
  // foreign-message cases.
  RfSampleDecoder::Outcome Feed(const std::string& raw, uint16_t id = RfSampleDecoder::kRawDataId) {
    return decoder_.Decode(id, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), sink_);
  }
  // A pod of the emulator on the first channel, without channel 2.
  static podsim::EmulatedRfPod Pod(uint16_t type, uint16_t id) {
    podsim::EmulatedRfPod pod;
    pod.deviceType = type;
    pod.id = id;
    return pod;
  }

  ScriptedClock clock_;
  RfSampleDecoder decoder_;
  RecordingSink sink_;
};

TEST_F(DecoderTest, BitLayoutsOfTheFourFamilies) {
  // 24-bit little-endian two's complement; status: low six bits + 64.
  sink_.Assign(0, 19, 0x0102);
  // Bytes 0x00 0x00 0x80, little-endian, give 0x800000, the most negative 24-bit value -8388608;
  // the next packet's 0xFF 0xFF 0x7F gives 8388607. The sink's unit scaling adds 0.5 to each.
  // Status 0xFF keeps 63 in its low six bits, so 63 + 64 = 127; status 0x00 gives 64.
  EXPECT_EQ(Feed(Bytes({0, 19, 1, 2, 'A', 0x00, 0x00, 0x80, 0x55, 0xFF})), RfSampleDecoder::Outcome::kDecoded);
  EXPECT_EQ(Feed(Bytes({1, 19, 1, 2, 'A', 0xFF, 0xFF, 0x7F, 0x55, 0x00})), RfSampleDecoder::Outcome::kDecoded);
  EXPECT_EQ(sink_.Of(0), (std::vector<double>{-8388608 + 0.5, 8388607 + 0.5}));
  // A one-channel BIO packet reports its strength on every packet, so two packets give two
  // strengths.
  ASSERT_EQ(sink_.strengths.size(), 2u);
  EXPECT_EQ(sink_.strengths[0].value, 127);
  EXPECT_EQ(sink_.strengths[1].value, 64);

  // Six bytes hold four 12-bit codes. Code 0 is 0x34 plus the low nibble of 0x12 as its high bits
  // (0x234). Code 1 is 0xAB shifted left four plus the high nibble of 0x12 (0xAB1). Code 3 is
  // 0x9A7, read as 12-bit two's complement: 2471 - 4096 = -1625. The first three stay unsigned
  // even above 0x7FF.
  const uint8_t group[6] = {0x34, 0x12, 0xAB, 0x56, 0x78, 0x9A};
  EXPECT_EQ(RfSampleDecoder::Group5311(group, 0), 0x234);
  EXPECT_EQ(RfSampleDecoder::Group5311(group, 1), 0xAB1);
  EXPECT_EQ(RfSampleDecoder::Group5311(group, 2), 0x856);
  EXPECT_EQ(RfSampleDecoder::Group5311(group, 3), -1625);  // 0x9A7
  // A 5466 group packs three codes into five bytes in the same layout. Only the low nibble of the
  // fifth byte is read, so its high half is filler.
  const uint8_t five[5] = {0x34, 0x12, 0xAB, 0x56, 0xF8};
  EXPECT_EQ(RfSampleDecoder::Group5466(five, 0), 0x234);
  EXPECT_EQ(RfSampleDecoder::Group5466(five, 1), 0xAB1);
  EXPECT_EQ(RfSampleDecoder::Group5466(five, 2), 0x856);
}

// One-channel BIO units are 10 bytes and two-channel units are 14. For example, 28 on stream 0 is
// two two-channel units. 70 on stream 2 fits both sizes and is read as five two-channel units. 28
// on the odd stream 3 cannot take two channels, and 28 is no multiple of 10, so it is dropped. 12
// fits neither size.
TEST_F(DecoderTest, PacketLengthChoosesTheBioUnits) {
  struct Row {
    size_t length;
    int stream;
    int samples0, samples1;  // samples on the first stream and the next
    RfSampleDecoder::Outcome outcome;
  } rows[] = {
      {28, 0, 2, 2, RfSampleDecoder::Outcome::kDecoded},  // two two-channel units
      {20, 0, 2, 0, RfSampleDecoder::Outcome::kDecoded},  // two one-channel units
      {70, 2, 5, 5, RfSampleDecoder::Outcome::kDecoded},  // 70: a multiple of 14 and of 10
      {28, 3, 0, 0, RfSampleDecoder::Outcome::kDropped},  // two channels on an odd stream
      {30, 0, 3, 0, RfSampleDecoder::Outcome::kDecoded}, {12, 0, 0, 0, RfSampleDecoder::Outcome::kDropped},
      {4, 0, 0, 0, RfSampleDecoder::Outcome::kDropped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    RfSampleDecoder decoder;
    RecordingSink sink;
    sink.Assign(row.stream, 26, 9);
    // The next stream is assigned (used) so that a two-channel unit's second channel has a stream
    // to land on. No next stream exists past stream 3 on A.
    if (row.stream + 1 < 4) sink.Assign(row.stream + 1, 5, 5);
    std::string raw = Bytes({0, 26, 0, 9, 'A'});
    // Only the first five bytes are a header. The 0x01 filler makes the length alone choose the
    // unit size.
    raw.resize(row.length, '\x01');
    EXPECT_EQ(decoder.Decode(11, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), sink), row.outcome);
    EXPECT_EQ(static_cast<int>(sink.Of(row.stream).size()), row.samples0);
    EXPECT_EQ(static_cast<int>(sink.Of(row.stream + 1).size()), row.samples1);
    EXPECT_EQ(sink.alive, 1);  // every raw data packet, even a dropped one
  }
}

TEST_F(DecoderTest, PacketsNoStreamOfTheirTransceiverTakesAreDropped) {
  // Stream 4 is the first of B, so the same pod sent on A matches nothing. C takes no streams, and
  // id 8 differs from the assigned 7.
  sink_.Assign(4, 23, 7);
  podsim::EmulatedRfPod pod = Pod(23, 7);
  EXPECT_EQ(Feed(pod.Packet('A', 0, 0, 1)), RfSampleDecoder::Outcome::kDropped);  // assigned on B
  EXPECT_EQ(Feed(pod.Packet('C', 0, 0, 1)), RfSampleDecoder::Outcome::kDropped);
  EXPECT_EQ(Feed(Pod(23, 8).Packet('B', 0, 0, 1)), RfSampleDecoder::Outcome::kDropped);
  // Device type 25 and types outside 19-29 carry no pod's data.
  for (uint16_t type : {25, 18, 30}) {
    sink_.Assign(5, type, 7);
    std::string raw = pod.Packet('B', 0, 0, 1);
    raw[1] = static_cast<char>(type);
    EXPECT_EQ(Feed(raw), RfSampleDecoder::Outcome::kDropped) << type;
  }
  // A 5311 whose four streams would reach past B's last one; a 5466 on the
  // third stream of A would need stream 4.
  sink_.Assign(5, 23, 7);
  // A 5311 needs four streams, and from stream 5 that would be 5 to 8. Stream 4 is cleared so the
  // pod cannot match there instead.
  sink_.Assign(4, 0, 0);
  EXPECT_EQ(Feed(pod.Packet('B', 0, 0, 1)), RfSampleDecoder::Outcome::kDropped);
  // A 5466 needs three streams, so stream 2 would reach into B's stream 4; from stream 1 it fits 1
  // to 3, leaving stream 0 empty.
  sink_.Assign(2, 28, 3);
  EXPECT_EQ(Feed(Pod(28, 3).Packet('A', 0, 0, 1)), RfSampleDecoder::Outcome::kDropped);
  sink_.Assign(1, 28, 3);
  sink_.Assign(2, 0, 0);
  EXPECT_EQ(Feed(Pod(28, 3).Packet('A', 0, 0, 1)), RfSampleDecoder::Outcome::kDecoded);
  EXPECT_TRUE(sink_.Of(0).empty());
  // Lengths that are no whole number of units.
  std::string cut = pod.Packet('A', 0, 0, 1);
  // The cut packet is 60 bytes, one short of a whole 5311 unit, so nothing of it is delivered.
  sink_.Assign(0, 23, 7);
  EXPECT_EQ(Feed(cut.substr(0, 60)), RfSampleDecoder::Outcome::kDropped);
  EXPECT_EQ(sink_.Of(0).size(), 0u);
}

TEST_F(DecoderTest, KeepAliveAndRawDataMeanTheLinkIsAlive) {
  EXPECT_EQ(Feed("", RfSampleDecoder::kKeepAliveId), RfSampleDecoder::Outcome::kKeepAlive);
  EXPECT_EQ(Feed(Bytes({1, 2, 3, 4})), RfSampleDecoder::Outcome::kDropped);
  EXPECT_EQ(Feed("0102", 111), RfSampleDecoder::Outcome::kNotMine);  // a reply
  // The count is two: the keep-alive and the dropped raw packet count, but the reply under id 111
  // does not.
  EXPECT_EQ(sink_.alive, 2);
}

TEST_F(DecoderTest, GapsAreMarkedOncePerLostPacket) {
  // A lost packet is marked by one packet's worth of NaN per stream, called a pass. Passes are
  // capped at two for BIO and ten for 5311 and 5466. For example, a 5311 going from 5 to 100 loses
  // 94 packets but gets 10 passes × 9 = 90 NaNs. A step back is counted as a jump ahead through
  // the wrap. In 201 to 190 the 5466 skips 244 numbers, which is capped at 10 × 11 = 110. For 5,
  // 7, 6, 8 on BIO, the marks are 1, then 2 for the step back, then 1.
  struct Row {
    const char* what;
    uint16_t type;
    bool channel2;
    std::vector<int> sequence;
    int nanPerStream;  // on each fast stream
    size_t decoded;    // packets
  } rows[] = {
      {"BIO 5 then 6", 19, false, {5, 6}, 0, 2},
      {"BIO 5 then 7", 19, false, {5, 7}, 1, 2},
      {"BIO 5 then 20: two passes at most", 26, false, {5, 20}, 2, 2},
      {"two-channel BIO 5 then 7", 20, true, {5, 7}, 1, 2},
      {"5311 5 then 7: nine per stream", 23, false, {5, 7}, 9, 2},
      {"5311 5 then 100: ten passes at most", 23, false, {5, 100}, 90, 2},
      {"5466 5 then 7: eleven per stream", 28, false, {5, 7}, 11, 2},
      {"255 then 0 continues", 23, false, {255, 0}, 0, 2},
      {"255 then 1: the loss after 255 is marked", 19, false, {255, 1}, 1, 2},
      {"the first packet is never a gap", 19, false, {200}, 0, 1},
      // A step back skips 255 or fewer numbers: the most passes, then decoded.
      {"a swapped pair: the late one after two passes", 19, false, {5, 7, 6, 8}, 1 + 2 + 1, 4},
      {"5311 swapped: ten passes before the late one", 23, false, {5, 7, 6, 8}, 9 + 90 + 9, 4},
      {"a restart of the numbering loses nothing", 19, false, {53, 50, 51, 52, 53, 54}, 2, 6},
      {"5466 restarting below its last number", 28, false, {200, 201, 190, 191}, 110, 4},
      {"the same packet again is a duplicate, dropped", 23, false, {5, 5, 6}, 0, 2},
      {"a duplicate after a gap is dropped unmarked", 19, false, {5, 7, 7, 8}, 1, 3},
      {"nine behind is a jump ahead", 19, false, {20, 11}, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RfSampleDecoder decoder;
    RecordingSink sink;
    podsim::EmulatedRfPod pod = Pod(row.type, 4);
    pod.channel2 = row.channel2;
    // Stream 0 takes the pod; streams 1 to 3 belong to no pod but are used, so the fast channels
    // of a 5311 or 5466 can deliver on them.
    for (int s = 0; s < 4; ++s) sink.Assign(s, s == 0 ? row.type : 0, s == 0 ? 4 : 0);
    for (int s = 1; s < 4; ++s) sink.assignments[static_cast<size_t>(s)].used = true;
    size_t delivered = 0;
    for (int seq : row.sequence) {
      const std::string raw = pod.Packet('A', static_cast<uint8_t>(seq), 0, 1);
      const auto outcome = decoder.Decode(11, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), sink);
      // A duplicate is allowed as an outcome but is not counted among the decoded packets.
      delivered += outcome == RfSampleDecoder::Outcome::kDecoded;
      EXPECT_TRUE(outcome == RfSampleDecoder::Outcome::kDecoded || outcome == RfSampleDecoder::Outcome::kDuplicate);
    }
    EXPECT_EQ(delivered, row.decoded);
    EXPECT_EQ(sink.NaNs(0), row.nanPerStream);
    // The number of streams that get NaN: three fast streams for 5311 and 5466, two for a
    // two-channel BIO, otherwise one.
    const int fast = podsim::EmulatedRfPod::FamilyOf(row.type) == podsim::EmulatedRfPod::Family::k5311 ||
                             podsim::EmulatedRfPod::FamilyOf(row.type) == podsim::EmulatedRfPod::Family::k5466
                         ? 3
                         : (row.channel2 ? 2 : 1);
    for (int s = 1; s < fast; ++s) EXPECT_EQ(sink.NaNs(s), row.nanPerStream) << s;
    EXPECT_EQ(sink.NaNs(3), 0);  // the 5311's slow stream gets none
    const size_t perPacket = static_cast<size_t>(pod.SamplesPerUnit());
    // Real samples are decoded packets times samples per unit; for the 5311 swapped row that is 4
    // × 9 = 36, besides its 108 NaNs.
    EXPECT_EQ(sink.Of(0).size() - static_cast<size_t>(sink.NaNs(0)), delivered * perPacket);
  }
}

TEST_F(DecoderTest, UnitsOfOnePacketFollowEachOtherWithoutGaps) {
  sink_.Assign(0, 23, 2);
  for (int s = 1; s < 4; ++s) sink_.assignments[static_cast<size_t>(s)].used = true;
  podsim::EmulatedRfPod pod = Pod(23, 2);
  // Five units, then three more starting at sample 45 (5 × 9), give 8 units of nine with
  // consecutive sequence numbers. Units inside one packet never count as gaps.
  EXPECT_EQ(Feed(pod.Packet('A', 1, 0, 5)), RfSampleDecoder::Outcome::kDecoded);
  EXPECT_EQ(Feed(pod.Packet('A', 2, 45, 3)), RfSampleDecoder::Outcome::kDecoded);
  EXPECT_EQ(sink_.NaNs(0), 0);
  EXPECT_EQ(sink_.Of(0).size(), 8u * 9u);
  sink_.Assign(4, 20, 3);
  podsim::EmulatedRfPod bio = Pod(20, 3);
  bio.channel2 = true;
  EXPECT_EQ(Feed(bio.Packet('B', 9, 0, 5)), RfSampleDecoder::Outcome::kDecoded);  // 70 bytes
  EXPECT_EQ(sink_.Of(4).size(), 5u);
  EXPECT_EQ(sink_.NaNs(4), 0);
}

TEST_F(DecoderTest, FastChannelsLoseTheMeanOfThePreviousSecond) {
  // A 5311 EU on stream 4, B's first stream, with its fast channels on streams 4 to 6 and its slow
  // channel on stream 7.
  sink_.Assign(4, 24, 1);
  for (int s = 5; s < 8; ++s) sink_.assignments[static_cast<size_t>(s)].used = true;
  podsim::EmulatedRfPod pod = Pod(24, 1);
  pod.rssi = 200;
  // Units within the first second: baselines still 0.
  Feed(pod.Packet('B', 0, 0, 1));
  std::vector<double> first = sink_.Of(4);
  ASSERT_EQ(first.size(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(first[k], podsim::EmulatedRfPod::Code12(k, 0) + 0.5) << k;
  EXPECT_TRUE(sink_.strengths.empty());
  EXPECT_TRUE(sink_.Of(7).empty());
  Feed(pod.Packet('B', 1, 9, 1));

  // Past a second: the period's mean becomes the baseline, computed before
  // this unit's values; the slow channel reports the mean, the strength goes
  // to all four streams.
  clock_.seconds += 1.5;
  sink_.Clear();
  Feed(pod.Packet('B', 2, 18, 1));
  double mean0 = 0, mean3 = 0;
  // The 27 codes are three packets of nine (offsets 0, 9 and 18), so the mean includes the unit
  // that closes the period.
  for (uint64_t k = 0; k < 27; ++k) {
    mean0 += podsim::EmulatedRfPod::Code12(k, 0);
    mean3 += podsim::EmulatedRfPod::Code12(k, 3);
  }
  mean0 /= 27;
  mean3 /= 27;
  EXPECT_DOUBLE_EQ(decoder_.GetBaselineForTesting(4), mean0);
  ASSERT_EQ(sink_.Of(7).size(), 1u);
  EXPECT_DOUBLE_EQ(sink_.Of(7)[0], mean3 + 0.5);
  ASSERT_EQ(sink_.strengths.size(), 4u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(sink_.strengths[static_cast<size_t>(s)].stream, 4 + s);
  EXPECT_EQ(sink_.strengths[0].value, 200);
  // This unit's values used the baselines of before its own update (0).
  EXPECT_EQ(sink_.Of(4)[0], podsim::EmulatedRfPod::Code12(18, 0) + 0.5);
  sink_.Clear();
  Feed(pod.Packet('B', 3, 27, 1));
  // The next unit subtracts the new baseline mean0.
  EXPECT_FLOAT_EQ(sink_.Of(4)[0], static_cast<float>(podsim::EmulatedRfPod::Code12(27, 0) - mean0 + 0.5));

  // A period with no codes gives baseline 0.
  clock_.seconds += 1.5;
  sink_.Clear();
  RecordingSink other;
  other.Assign(0, 28, 5);
  podsim::EmulatedRfPod quiet = Pod(28, 5);
  const std::string raw = quiet.Packet('A', 0, 0, 1);
  // The 5466 feeds streams 0 to 2 of a separate sink. Stream 3 got no codes this period, so its
  // baseline is 0. The clock has passed another second, so even this pod's first unit closes a
  // period and reports strength.
  decoder_.Decode(11, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), other);
  EXPECT_EQ(decoder_.GetBaselineForTesting(3), 0.0);
  EXPECT_EQ(other.strengths.size(), 3u);  // the 5466's three streams
}

TEST_F(DecoderTest, UnusedStreamsGetNoSamplesButTheirStrength) {
  sink_.Assign(0, 23, 1);
  sink_.assignments[1].used = true;
  sink_.assignments[2].used = true;
  // Stream 3 is unused, so it gets no samples and no NaN when a gap is marked.
  sink_.assignments[3].used = false;  // the idle fourth stream of a preset
  podsim::EmulatedRfPod pod = Pod(23, 1);
  Feed(pod.Packet('A', 0, 0, 1));
  clock_.seconds += 2;
  // Sequence 0 then 2 loses one packet, so stream 0 gets 9 NaNs. The added two seconds make this
  // unit report strength once per stream.
  Feed(pod.Packet('A', 2, 9, 1));
  EXPECT_TRUE(sink_.Of(3).empty());
  EXPECT_EQ(sink_.NaNs(0), 9);
  int strengths3 = 0;
  for (const auto& s : sink_.strengths) strengths3 += s.stream == 3;
  EXPECT_EQ(strengths3, 1);

  RecordingSink bio;
  // The BIO stream is assigned but not used. Its samples are withheld while its per-packet
  // strength still arrives.
  bio.Assign(6, 21, 2, false);
  RfSampleDecoder decoder;
  const std::string raw = Pod(21, 2).Packet('B', 0, 0, 1);
  decoder.Decode(11, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), bio);
  EXPECT_TRUE(bio.samples.empty());
  EXPECT_EQ(bio.strengths.size(), 1u);
}

}  // namespace
