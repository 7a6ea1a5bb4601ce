/*
 * Decodes one packet per call. Decode checks the id and header and finds the stream whose
 * assignment matches the pod within the packet's transceiver half. Sequence then fills any gap
 * with NaN and records the sequence number, before DecodeBio or DecodeMultiChannel deliver samples
 * and strengths through the sink. The last sequence numbers, raw sums and counts, baselines and
 * baseline timestamps persist in this object between packets and are not locked, so decoded output
 * depends on the order in which packets arrive.
 */
#include "devices/rf/RfSampleDecoder.h"

#include <limits>

#include "devices/rf/RfPodTypes.h"

// How a layout fills gaps: at most `passes` passes of `perPass` NaN samples
// to each of `nanStreams` streams from the first; `sequenceStreams` streams
// from the first take the packet's sequence number.
struct RfSampleDecoder::Layout {
  int passes;
  int perPass;
  int nanStreams;
  int sequenceStreams;
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Groups per unit: starting at offset 6 they end at byte 60 of a 61-byte 5311 unit and at byte 61
// of a 62-byte 5466 unit, so the last byte of each unit is not read.
constexpr int k5311Groups = 9;
constexpr int k5466Groups = 11;
constexpr double kBaselinePeriod = 1.0;  // s

// The half count puts each value in the middle of its code's step: with 0.001 volts per count and
// offset 0, code 10 gives 0.0105.
double Scale(const AnalogProperties& a, double code) { return (code + 0.5) * a.voltsPerCount + a.offset; }

}  // namespace

RfSampleDecoder::RfSampleDecoder(Clock clock, void* clockContext) : clock_(clock), clockContext_(clockContext) {
  // Every stream's baseline period starts now, so the first baseline update comes only after a
  // period has passed.
  baselineTime_.fill(Now());
}

void RfSampleDecoder::SetClock(Clock clock, void* clockContext) {
  clock_ = clock;
  clockContext_ = clockContext;
  // Timestamps taken from the old clock are replaced, because they need not be comparable with the
  // new clock's.
  baselineTime_.fill(Now());
}

int32_t RfSampleDecoder::Sample24(const uint8_t* b) {
  const uint32_t raw =
      static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16;
  // Little-endian with bit 23 as the sign: bytes FF FF 7F give 8388607, and bytes 00 00 80 give
  // -8388608.
  return raw & 0x800000u ? static_cast<int32_t>(raw) - 0x1000000 : static_cast<int32_t>(raw);
}

int32_t RfSampleDecoder::Group5311(const uint8_t* g, int channel) {
  // Four 12-bit values in six bytes. Channel 0 is byte 0 plus the low nibble of byte 1, channel 1
  // is the high nibble of byte 1 plus byte 2, and channels 2 and 3 repeat the pattern on bytes
  // 3-5.
  switch (channel) {
    case 0: return g[0] + 256 * (g[1] & 0x0F);
    case 1: return (g[1] >> 4) + 16 * g[2];
    case 2: return g[3] + 256 * (g[4] & 0x0F);
    default: {
      const int32_t raw = (g[4] >> 4) + 16 * g[5];
      // Only channel 3 is sign-extended: raw 0xFFF gives -1 and raw 0x800 gives -2048.
      return raw >= 0x800 ? raw - 0x1000 : raw;
    }
  }
}

// Any channel outside 0-2 is read as channel 2, so the sixth byte of a group is never touched.
int32_t RfSampleDecoder::Group5466(const uint8_t* g, int channel) {
  // The first five bytes of a 5311 group, without its fourth channel.
  return Group5311(g, channel < 0 || channel > 2 ? 2 : channel);
}

RfSampleDecoder::Outcome RfSampleDecoder::Decode(const PodPacket& packet, RfSampleSink& sink) {
  return Decode(packet.id, reinterpret_cast<const uint8_t*>(packet.text), packet.length, sink);
}

RfSampleDecoder::Outcome RfSampleDecoder::Decode(uint16_t id, const uint8_t* data, size_t length, RfSampleSink& sink) {
  if (id == kKeepAliveId) {
    sink.OnLinkAlive();
    return Outcome::kKeepAlive;
  }
  if (id != kRawDataId) return Outcome::kNotMine;
  // Raw data counts as a sign of life before any check, so even a short or unmatched packet keeps
  // the link alive.
  sink.OnLinkAlive();
  if (!data || length < 5) return Outcome::kDropped;
  int first;
  // 'A' selects the first transceiver's streams 0-3 and 'B' selects streams 4-7; only those four
  // streams are searched.
  if (data[4] == 'A')
    first = 0;
  else if (data[4] == 'B')
    first = 4;
  else
    return Outcome::kDropped;
  const uint8_t sequence = data[0];
  const uint16_t deviceType = data[1];
  const uint16_t podId = static_cast<uint16_t>(data[2] << 8 | data[3]);

  std::array<RfStreamAssignment, kStreams> assignments;
  sink.ReadAssignments(&assignments);
  int stream = -1;
  // The lowest matching stream wins, so a pod that feeds several streams is found at its first
  // one.
  for (int s = first; s < first + 4; ++s) {
    if (assignments[static_cast<size_t>(s)].deviceType == deviceType &&
        assignments[static_cast<size_t>(s)].podId == podId) {
      stream = s;
      break;
    }
  }
  if (stream < 0) return Outcome::kDropped;

  const RfPodFamily family = RfPodFamilyOfType(deviceType);
  if (family == RfPodFamily::k5461 || family == RfPodFamily::k5462) {
    bool twoChannels;
    // A length that divides by both 14 and 10 (for example 70) is taken as two-channel, because 14
    // is tried first.
    if (length % kBioTwoChannelUnit == 0)
      twoChannels = true;
    else if (length % kBioOneChannelUnit == 0)
      twoChannels = false;
    else
      return Outcome::kDropped;
    // A two-channel pod also fills stream + 1, so an odd first stream is refused; from stream 3
    // that would reach the other transceiver's stream 4.
    if (twoChannels && stream % 2 != 0) return Outcome::kDropped;
    const int streams = twoChannels ? 2 : 1;
    // At most 2 passes of one NaN to each stream the pod feeds, and the sequence number is
    // recorded on those same streams.
    if (!Sequence(stream, sequence, {2, 1, streams, streams}, assignments.data(), sink)) return Outcome::kDuplicate;
    DecodeBio(stream, data, length, twoChannels, assignments.data(), sink);
    return Outcome::kDecoded;
  }
  if (family == RfPodFamily::k5311 || family == RfPodFamily::k5466) {
    const bool is5311 = family == RfPodFamily::k5311;
    const size_t unit = is5311 ? k5311Unit : k5466Unit;
    const int span = is5311 ? 4 : 3;  // streams the pod feeds
    // The pod's streams must stay within its transceiver's four: a 5311 found at stream 1 would
    // need streams 1-4, so it is dropped.
    if (length % unit != 0 || stream + span > first + 4) return Outcome::kDropped;
    // For a 5311, NaN goes to the three fast streams only, but all four streams record the
    // sequence; for a 5466 both counts are three.
    const Layout layout = is5311 ? Layout{10, k5311Groups, 3, 4} : Layout{10, k5466Groups, 3, 3};
    if (!Sequence(stream, sequence, layout, assignments.data(), sink)) return Outcome::kDuplicate;
    DecodeMultiChannel(stream, first, data, length, is5311, assignments.data(), sink);
    return Outcome::kDecoded;
  }
  return Outcome::kDropped;
}

bool RfSampleDecoder::Sequence(int first, uint8_t sequence, const Layout& layout, const RfStreamAssignment* assignments,
                               RfSampleSink& sink) {
  // Only the history of the pod's first stream decides whether there is a gap or a duplicate.
  const size_t i = static_cast<size_t>(first);
  if (hasSequence_[i]) {
    // Decoding the packet just seen again would repeat its samples. Any other
    // step back (a swap, a pod that restarted its numbering) counts as a jump
    // ahead: its gap is marked with the most passes, then it is decoded.
    if (sequence == lastSequence_[i]) return false;
    // The 8-bit difference wraps. With last 250 and now 3 it gives 9, so 8 numbers were skipped
    // and min(8, 10) passes are filled; a consecutive number gives 0 passes.
    const int skipped = static_cast<uint8_t>(sequence - lastSequence_[i]) - 1;
    const int passes = skipped < layout.passes ? skipped : layout.passes;
    for (int pass = 0; pass < passes; ++pass)
      for (int m = 0; m < layout.perPass; ++m)
        for (int s = first; s < first + layout.nanStreams; ++s)
          if (assignments[s].used) sink.OnSample(s, kNaN);
  }
  for (int s = first; s < first + layout.sequenceStreams; ++s) {
    lastSequence_[static_cast<size_t>(s)] = sequence;
    hasSequence_[static_cast<size_t>(s)] = true;
  }
  return true;
}

void RfSampleDecoder::DecodeBio(int stream, const uint8_t* data, size_t length, bool twoChannels,
                                const RfStreamAssignment* assignments, RfSampleSink& sink) {
  const AnalogProperties first = sink.GetScaling(stream);
  // Scaling is read once per packet; a one-channel pod reuses the first stream's scaling, and the
  // sink is never asked for stream + 1.
  const AnalogProperties second = twoChannels ? sink.GetScaling(stream + 1) : first;
  const size_t unit = twoChannels ? kBioTwoChannelUnit : kBioOneChannelUnit;
  for (size_t u = 0; u + unit <= length; u += unit) {
    const uint8_t* p = data + u;
    // The status is each unit's last byte: for example 0x25 gives 37 + 64 = 101.
    const double strength = (p[unit - 1] & 0x3F) + 64;
    if (assignments[stream].used) sink.OnSample(stream, Scale(first, Sample24(p + 5)));
    // Signal strength goes out even when the stream's samples are not delivered.
    sink.OnSignalStrength(stream, strength);
    if (!twoChannels) continue;
    if (assignments[stream + 1].used) sink.OnSample(stream + 1, Scale(second, Sample24(p + 9)));
    sink.OnSignalStrength(stream + 1, strength);
  }
}

void RfSampleDecoder::UpdateBaselines(int transceiverFirst) {
  for (size_t j = static_cast<size_t>(transceiverFirst); j < static_cast<size_t>(transceiverFirst) + 4; ++j) {
    // A stream with no codes since the last update gets baseline 0, because its zero sum is
    // divided by a count forced to 1. All four streams of the transceiver are updated, not only
    // those of this pod.
    if (rawCount_[j] == 0) rawCount_[j] = 1;
    baseline_[j] = rawSum_[j] / rawCount_[j];
    rawSum_[j] = 0;
    rawCount_[j] = 0;
  }
}

void RfSampleDecoder::DecodeMultiChannel(int stream, int transceiverFirst, const uint8_t* data, size_t length,
                                         bool is5311, const RfStreamAssignment* assignments, RfSampleSink& sink) {
  const int groups = is5311 ? k5311Groups : k5466Groups;
  const size_t unit = is5311 ? k5311Unit : k5466Unit;
  const size_t groupBytes = is5311 ? 6 : 5;
  const int fastStreams = 3;
  const int span = is5311 ? 4 : 3;
  std::array<AnalogProperties, 4> scaling;
  for (int c = 0; c < span; ++c) scaling[static_cast<size_t>(c)] = sink.GetScaling(stream + c);
  // Read once, so byte 5 of later units is ignored.
  const double strength = data[5];  // the first unit's byte serves every unit
  // Used only for the 5311, whose fourth channel feeds stream + 3.
  const size_t slow = static_cast<size_t>(stream) + 3;
  // The baseline period is timed on the pod's last stream: stream + 3 for a 5311 and stream + 2
  // for a 5466.
  const size_t clockStream = static_cast<size_t>(stream + span - 1);

  // Sized for the larger 5466 layout, and filled for the whole unit before anything is delivered.
  float values[k5466Groups][3];
  for (size_t u = 0; u + unit <= length; u += unit) {
    for (int g = 0; g < groups; ++g) {
      const uint8_t* group = data + u + 6 + groupBytes * static_cast<size_t>(g);
      for (int c = 0; c < fastStreams; ++c) {
        const size_t s = static_cast<size_t>(stream + c);
        const int32_t code = is5311 ? Group5311(group, c) : Group5466(group, c);
        rawSum_[s] += code;
        rawCount_[s] += 1;
        // Each fast code has the previous period's mean subtracted before scaling, while its raw
        // value is added to this period's sum.
        values[g][c] = static_cast<float>(Scale(scaling[static_cast<size_t>(c)], code - baseline_[s]));
      }
      if (is5311) {
        rawSum_[slow] += Group5311(group, 3);
        rawCount_[slow] += 1;
      }
    }
    const cpHighTime now = Now();
    // Checked once per unit, after that unit's codes are summed: once more than a second has
    // passed since the last update, the sums become the new baselines.
    if (now > baselineTime_[clockStream] + kBaselinePeriod) {
      baselineTime_[clockStream] = now;
      UpdateBaselines(transceiverFirst);
      // The 5311's fourth channel is delivered only here, once per period, as the mean of its
      // codes.
      if (is5311 && assignments[slow].used) sink.OnSample(static_cast<int>(slow), Scale(scaling[3], baseline_[slow]));
      for (int c = 0; c < span; ++c) sink.OnSignalStrength(stream + c, strength);
    }
    // The fast samples go out after a possible update, but their values were already computed with
    // the baselines from before it.
    for (int g = 0; g < groups; ++g)
      for (int c = 0; c < fastStreams; ++c)
        if (assignments[stream + c].used) sink.OnSample(stream + c, values[g][c]);
  }
}
