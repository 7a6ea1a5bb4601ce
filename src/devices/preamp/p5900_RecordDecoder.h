// The high-voltage prototype's sample blocks, decoded apart from the device
// so that the decoder can be tested and fuzzed on its own.
//
// A block ("Binary", id 11) is a run of 6-byte records: a little-endian
// uint16 sequence number, then the signed little-endian codes of "Bias
// Offset" and "Data". Records are numbered modulo 2^16; records that went
// missing are marked by one gap per missing record, at most five. The first
// record the decoder sees never counts as a gap.
#pragma once

#include <cstddef>
#include <cstdint>

class p5900_RecordDecoder {
 public:
  static constexpr size_t kRecordBytes = 6;
  static constexpr int kMaxGaps = 5;

  class Output {
   public:
    virtual ~Output() = default;
    // One missing record: a NaN on each stream.
    virtual void OnGap() = 0;
    virtual void OnRecord(int16_t biasOffsetCode, int16_t dataCode) = 0;
  };

  // False, and nothing delivered or changed, for a length that is not a
  // multiple of 6 (an empty block is a whole block of no record).
  bool Decode(const uint8_t* data, size_t length, Output& output);

  bool HasSequenceForTesting() const { return hasSequence_; }
  uint16_t LastSequenceForTesting() const { return lastSequence_; }

 private:
  bool hasSequence_ = false;
  uint16_t lastSequence_ = 0;
};
