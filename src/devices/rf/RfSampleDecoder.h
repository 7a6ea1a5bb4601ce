// Turns the wireless receiver's raw data packets into samples of its eight
// data streams and values of its signal-strength streams.
//
// A raw data packet (id 11) holds whole units of one layout, chosen by the
// pod's device type; every unit starts with a five-byte header of which only
// the first unit's is read:
//   0 sequence number   1 device type   2-3 pod id, big-endian   4 'A' or 'B'
// Layouts (offsets from the start of a unit):
//   BIO, one channel (10 bytes): 5-7 sample (24-bit two's complement,
//       little-endian), 9 status (low six bits + 64 = signal strength)
//   BIO, two channels (14 bytes): 5-7 first sample, 9-11 second, 13 status;
//       the pod's first stream must be even
//   5311 (61 bytes): 5 signal strength (the first unit's byte 5 serves every
//       unit), then nine 6-byte groups of four 12-bit values; channel 3 signed
//   5466 (62 bytes): 5 signal strength, then eleven 5-byte groups of three
//       12-bit values
// A length that fits no layout, an unknown transceiver, a pod assigned to no
// stream of its transceiver, a device type outside 19-29 or equal to 25, a
// pod whose streams would reach past its transceiver's last stream, and a
// duplicate (a packet with the sequence number of the one just decoded) are
// dropped whole. Id 118 is the receiver's keep-alive. Both ids tell the sink
// that the link is alive, even when the packet is dropped.
//
// Gaps: a packet whose sequence number skips k numbers past the last one of
// its pod's first stream gets min(k, N) passes of NaN samples before its
// first unit (BIO: N 2 with one NaN per stream; 5311: N 10 with nine per
// fast stream; 5466: N 10 with eleven), and none before later units of the
// same packet. A step back (a late packet, a pod that restarted its
// numbering) skips 255 or fewer numbers by the 8-bit count, so it gets N
// passes and is then decoded: no samples are lost. The first packet of a
// stream is never taken for a gap.
//
// The 5311's and 5466's three fast channels have the mean raw code of the
// previous period of about a second subtracted; the 5311's fourth channel is
// reported once per period as that mean, and the signal strength too.
//
// Values are (code + 0.5) x volts per count + offset with the scaling of the
// stream's own analog properties. Samples of streams whose configuration is
// not in use (data type "Unused") are not delivered; their signal strength is.
//
// One thread decodes (the receiver's packet thread); the decoder keeps its
// own state and reads the receiver's configuration through the sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/pod/PodPacket.h"
#include "core/streams/AnalogProperties.h"
#include "core/util/cpHighTime.h"

// The pod a data stream is assigned to, as the decoder matches packets.
struct RfStreamAssignment {
  uint16_t deviceType = 0;
  uint16_t podId = 0;
  bool used = false;  // false: the stream's samples are not delivered
};

class RfSampleSink {
 public:
  virtual ~RfSampleSink() = default;
  // The eight streams' assignments, read once per raw data packet.
  virtual void ReadAssignments(std::array<RfStreamAssignment, 8>* assignments) = 0;
  // The scaling of a data stream, read once per packet for each stream it feeds.
  virtual AnalogProperties GetScaling(int stream) = 0;
  virtual void OnSample(int stream, double value) = 0;
  virtual void OnSignalStrength(int stream, double value) = 0;
  // A keep-alive or raw data packet arrived.
  virtual void OnLinkAlive() = 0;
};

class RfSampleDecoder {
 public:
  static constexpr int kStreams = 8;
  static constexpr uint16_t kRawDataId = kPodBinaryId;
  static constexpr uint16_t kKeepAliveId = 118;
  static constexpr int kBioOneChannelUnit = 10;
  static constexpr int kBioTwoChannelUnit = 14;
  static constexpr int k5311Unit = 61;
  static constexpr int k5466Unit = 62;

  enum class Outcome { kNotMine, kKeepAlive, kDropped, kDuplicate, kDecoded };

  // Where "now" comes from (baseline periods); null: the system clock.
  using Clock = cpHighTime (*)(void* context);
  explicit RfSampleDecoder(Clock clock = nullptr, void* clockContext = nullptr);

  // Set before packets arrive; restarts every baseline period now.
  void SetClock(Clock clock, void* clockContext);

  Outcome Decode(const PodPacket& packet, RfSampleSink& sink);
  Outcome Decode(uint16_t id, const uint8_t* data, size_t length, RfSampleSink& sink);

  // State, for tests.
  bool HasSequenceForTesting(int stream) const { return hasSequence_[Index(stream)]; }
  uint8_t GetLastSequenceForTesting(int stream) const { return lastSequence_[Index(stream)]; }
  double GetBaselineForTesting(int stream) const { return baseline_[Index(stream)]; }

  // The 24-bit and 12-bit codes of the layouts.
  static int32_t Sample24(const uint8_t* bytes);
  // Channel 0-3 of a 5311 group (six bytes); channel 3 is signed.
  static int32_t Group5311(const uint8_t* group, int channel);
  // Channel 0-2 of a 5466 group (five bytes).
  static int32_t Group5466(const uint8_t* group, int channel);

 private:
  struct Layout;

  static size_t Index(int stream) { return static_cast<size_t>(stream) % kStreams; }
  cpHighTime Now() const { return clock_ ? clock_(clockContext_) : cpHighTime::Now(); }
  // Gap fill and sequence bookkeeping before a packet's first unit; false
  // for a duplicate (dropped).
  bool Sequence(int first, uint8_t sequence, const Layout& layout, const RfStreamAssignment* assignments,
                RfSampleSink& sink);
  void DecodeBio(int stream, const uint8_t* data, size_t length, bool twoChannels, const RfStreamAssignment* used,
                 RfSampleSink& sink);
  void DecodeMultiChannel(int stream, int transceiverFirst, const uint8_t* data, size_t length, bool is5311,
                          const RfStreamAssignment* used, RfSampleSink& sink);
  void UpdateBaselines(int transceiverFirst);

  Clock clock_;
  void* clockContext_;
  std::array<uint8_t, kStreams> lastSequence_{};
  std::array<bool, kStreams> hasSequence_{};
  std::array<double, kStreams> rawSum_{};
  std::array<double, kStreams> rawCount_{};
  std::array<double, kStreams> baseline_{};
  std::array<cpHighTime, kStreams> baselineTime_{};
};
