// The raw data layouts as fixed bytes: what the emulated pods send must be
// these bytes, and the receiver's decoder must read the known samples back
// out of them. The two sides are written apart, so a fault in one does not
// hide behind the same fault in the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/rf/RecordingSink.h"
#include "podsim/EmulatedRfPod.h"

namespace {

using podsim::EmulatedRfPod;
using rftest::RecordingSink;

// Header: sequence, device type, id (big-endian), transceiver.
// BIO, one channel: 5462 NA x1 (19), id 0x0102, sequence 7 on A, sample 0
// (100000 = 0x0186A0), strength 90 (status 0xC0 | 26).
const std::vector<uint8_t> kBioOne = {0x07, 0x13, 0x01, 0x02, 0x41, 0xA0, 0x86, 0x01, 0x00, 0xDA};
// BIO, two channels: 5462 NA x2 (20); second channel -200000 = 0xFCF2C0.
const std::vector<uint8_t> kBioTwo = {0x07, 0x14, 0x01, 0x02, 0x41, 0xA0, 0x86,
                                      0x01, 0x00, 0xC0, 0xF2, 0xFC, 0x00, 0xDA};
// 5311 NA (23), id 11, sequence 3 on A, strength 200; group k holds
// 1000 + 4k, 2000 + 4k, 3000 + 4k and -100 + k % 8.
const std::vector<uint8_t> k5311 = {
    0x03, 0x17, 0x00, 0x0B, 0x41, 0xC8, 0xE8, 0x03, 0x7D, 0xB8, 0xCB, 0xF9, 0xEC, 0x43, 0x7D, 0xBC,
    0xDB, 0xF9, 0xF0, 0x83, 0x7D, 0xC0, 0xEB, 0xF9, 0xF4, 0xC3, 0x7D, 0xC4, 0xFB, 0xF9, 0xF8, 0x03,
    0x7E, 0xC8, 0x0B, 0xFA, 0xFC, 0x43, 0x7E, 0xCC, 0x1B, 0xFA, 0x00, 0x84, 0x7E, 0xD0, 0x2B, 0xFA,
    0x04, 0xC4, 0x7E, 0xD4, 0x3B, 0xFA, 0x08, 0x04, 0x7F, 0xD8, 0xCB, 0xF9, 0x00,
};
// 5466 EU (29), id 0x0102, sequence 4 on B, strength 77; the high half of
// each group's fifth byte is filler (0xA).
const std::vector<uint8_t> k5466 = {
    0x04, 0x1D, 0x01, 0x02, 0x42, 0x4D, 0xE8, 0x03, 0x7D, 0xB8, 0xAB, 0xEC, 0x43, 0x7D, 0xBC, 0xAB,
    0xF0, 0x83, 0x7D, 0xC0, 0xAB, 0xF4, 0xC3, 0x7D, 0xC4, 0xAB, 0xF8, 0x03, 0x7E, 0xC8, 0xAB, 0xFC,
    0x43, 0x7E, 0xCC, 0xAB, 0x00, 0x84, 0x7E, 0xD0, 0xAB, 0x04, 0xC4, 0x7E, 0xD4, 0xAB, 0x08, 0x04,
    0x7F, 0xD8, 0xAB, 0x0C, 0x44, 0x7F, 0xDC, 0xAB, 0x10, 0x84, 0x7F, 0xE0, 0xAB, 0x00,
};

EmulatedRfPod Pod(uint16_t type, uint16_t id, uint8_t rssi, bool channel2 = false) {
  EmulatedRfPod pod;
  pod.deviceType = type;
  pod.id = id;
  pod.rssi = rssi;
  pod.channel2 = channel2;
  return pod;
}

std::string Raw(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(RfLayouts, TheEmulatedPodsSendTheseBytes) {
  EXPECT_EQ(Pod(19, 0x0102, 90).Packet('A', 7, 0, 1), Raw(kBioOne));
  EXPECT_EQ(Pod(20, 0x0102, 90, true).Packet('A', 7, 0, 1), Raw(kBioTwo));
  EXPECT_EQ(Pod(23, 11, 200).Packet('A', 3, 0, 1), Raw(k5311));
  EXPECT_EQ(Pod(29, 0x0102, 77).Packet('B', 4, 0, 1), Raw(k5466));
  // Several units: the header repeats in every unit.
  EXPECT_EQ(Pod(19, 0x0102, 90).Packet('A', 7, 0, 2).substr(10, 5), Raw(kBioOne).substr(0, 5));
}

TEST(RfLayouts, TheDecoderReadsTheKnownSamples) {
  struct Row {
    const char* what;
    const std::vector<uint8_t>* bytes;
    int stream;
    uint16_t type, id;
    std::vector<std::vector<double>> expected;  // per stream from `stream`
    double strength;
  };
  std::vector<double> fast[3];
  for (int c = 0; c < 3; ++c)
    for (uint64_t k = 0; k < 11; ++k) fast[c].push_back(EmulatedRfPod::Code12(k, c) + 0.5);
  auto first = [](const std::vector<double>& v, size_t n) {
    return std::vector<double>(v.begin(), v.begin() + static_cast<long>(n));
  };
  const Row rows[] = {
      {"BIO one channel", &kBioOne, 0, 19, 0x0102, {{100000.5}}, 90},
      {"BIO two channels", &kBioTwo, 2, 20, 0x0102, {{100000.5}, {-199999.5}}, 90},
      {"5311", &k5311, 0, 23, 11, {first(fast[0], 9), first(fast[1], 9), first(fast[2], 9), {}}, 200},
      {"5466", &k5466, 5, 29, 0x0102, {fast[0], fast[1], fast[2]}, 77},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingSink sink;
    sink.Assign(row.stream, row.type, row.id);
    for (size_t s = 1; s < row.expected.size(); ++s) sink.assignments[static_cast<size_t>(row.stream) + s].used = true;
    RfSampleDecoder decoder;
    std::string raw = Raw(*row.bytes);
    if (row.stream == 2) raw[4] = 'A';  // the two-channel pod sits on stream 2 of A
    ASSERT_EQ(decoder.Decode(11, reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), sink),
              RfSampleDecoder::Outcome::kDecoded);
    for (size_t s = 0; s < row.expected.size(); ++s)
      EXPECT_EQ(sink.Of(row.stream + static_cast<int>(s)), row.expected[s]) << "stream " << row.stream + s;
    if (!sink.strengths.empty()) {
      EXPECT_EQ(sink.strengths[0].value, row.strength);
    }
  }
}

}  // namespace
