/*
 * Splits a packet into fixed-size little-endian records of sequence, bias-offset code and data
 * code, and reports skipped sequence numbers as gaps.
 */
#include "devices/preamp/p5900_RecordDecoder.h"

#include <algorithm>

namespace {

uint16_t ReadUInt16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

bool p5900_RecordDecoder::Decode(const uint8_t* data, size_t length, Output& output) {
  if (length % kRecordBytes != 0 || (!data && length)) return false;
  for (size_t at = 0; at < length; at += kRecordBytes) {
    const uint16_t sequence = ReadUInt16(data + at);
    if (hasSequence_) {
      // Wraps in 16 bits: with last 10 and next 13 there are 2 gaps, while a repeated number gives
      // 65535, cut to kMaxGaps.
      const auto missing = static_cast<uint16_t>(sequence - lastSequence_ - 1);
      for (int k = 0; k < std::min<int>(missing, kMaxGaps); ++k) output.OnGap();
    }
    hasSequence_ = true;
    lastSequence_ = sequence;
    output.OnRecord(static_cast<int16_t>(ReadUInt16(data + at + 2)), static_cast<int16_t>(ReadUInt16(data + at + 4)));
  }
  return true;
}
