/*
 * Feeds a fuzzer-chosen stream assignment and a run of packets through one RfSampleDecoder.
 * CheckingSink aborts the process when a delivery breaks a decoder rule. The first 17 input bytes
 * fill the sink's eight assignments. Each later three-byte header picks the message id, advances
 * the shared Clock and sets the packet length. Before every Decode call, FuzzRfDecoderInput resets
 * the sink's expected transceiver, packet type and sample count.
 */
#include "devices/rf/fuzz/RfDecoderFuzz.h"

#include <cmath>
#include <cstdlib>

#include "devices/rf/RfSampleDecoder.h"
#include "devices/rf/RfStreamConfig.h"

namespace {

void Require(bool rule) {
  if (!rule) std::abort();
}

struct Clock {
  double seconds = 100.0;
  // Passed to the decoder as a plain function with `self` pointing at the Clock, so advancing
  // `seconds` moves the decoder's time.
  static cpHighTime Read(void* self) { return cpHighTime(static_cast<Clock*>(self)->seconds); }
};

// Checks every delivery against the packet being decoded.
struct CheckingSink : RfSampleSink {
  std::array<RfStreamAssignment, 8> assignments{};
  int first = -1;  // the packet's transceiver's first stream, -1: none
  uint16_t packetType = 0;
  size_t samples = 0;

  void ReadAssignments(std::array<RfStreamAssignment, 8>* out) override { *out = assignments; }
  AnalogProperties GetScaling(int stream) override {
    Require(stream >= 0 && stream < 8);
    static const AnalogProperties kScalings[3] = {rf_channel_eeg2().analog, rf_channel_bio_5462().analog,
                                                  rf_channel_default().analog};
    // Streams 0, 3 and 6 get the EEG scaling, 1, 4 and 7 the 5462 one, and 2 and 5 the default.
    return kScalings[stream % 3];
  }
  void OnSample(int stream, double value) override {
    Require(first >= 0 && stream >= first && stream < first + 4);
    Require(assignments[static_cast<size_t>(stream)].used);
    // NaN passes here; only infinities abort.
    Require(!std::isinf(value));
    ++samples;
  }
  void OnSignalStrength(int stream, double value) override {
    Require(first >= 0 && stream >= first && stream < first + 4);
    Require(value >= 0 && value <= 255 && value == std::floor(value));
    const uint16_t type = packetType;
    if ((type >= 19 && type <= 22) || type == 26 || type == 27) Require(value >= 64 && value <= 127);
  }
  void OnLinkAlive() override {}
};

}  // namespace

int FuzzRfDecoderInput(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  CheckingSink sink;
  // Bit s of byte 16 marks stream s as used; for example, 0x05 marks streams 0 and 2.
  for (size_t s = 0; s < 8; ++s) sink.assignments[s] = {data[2 * s], data[2 * s + 1], ((data[16] >> s) & 1) != 0};
  Clock clock;
  RfSampleDecoder decoder(&Clock::Read, &clock);
  size_t at = 17;
  while (at + 3 <= size) {
    const uint8_t selector = data[at];
    // For example, selector 7 gives the raw data id, 8 gives the keep-alive id, and 6 is used as
    // the id itself.
    const uint16_t id =
        selector % 2 ? RfSampleDecoder::kRawDataId : (selector % 4 == 0 ? RfSampleDecoder::kKeepAliveId : selector);
    clock.seconds += data[at + 1] / 10.0;
    size_t length = data[at + 2];
    at += 3;
    // Clips the length to the bytes left, so the last packet may be short.
    if (length > size - at) length = size - at;
    const uint8_t* packet = data + at;
    at += length;
    // A byte 4 of 'A' expects streams 0-3 and 'B' streams 4-7; with -1, any sample or strength on
    // another packet aborts.
    sink.first = length >= 5 && (packet[4] == 'A' || packet[4] == 'B') ? (packet[4] == 'A' ? 0 : 4) : -1;
    sink.packetType = length >= 2 ? packet[1] : 0;
    sink.samples = 0;
    const RfSampleDecoder::Outcome outcome = decoder.Decode(id, packet, length, sink);
    if (outcome != RfSampleDecoder::Outcome::kDecoded) Require(sink.samples == 0);
    // Gap passes (at most 10 x 11 x 3) and at most one sample per byte.
    Require(sink.samples <= 330 + length);
  }
  return 0;
}
