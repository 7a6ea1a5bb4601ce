#include "core/pod/PodFrameScanner.h"

#include <cstring>

#include "core/pod/PodChecksum.h"

namespace {

// The size field of a binary block whose ETX stands at etx; -1 when the
// header is too short for it or it is not a valid size.
int BinarySize(const uint8_t* data, size_t frameStart, size_t etx) {
  if (etx < frameStart + 9) return -1;
  const char* digits = reinterpret_cast<const char*>(data + frameStart + 5);
  for (int d = 0; d < 4; ++d)
    if (!PodIsHexDigit(digits[d])) return -1;
  uint32_t size = PodReadDigits(digits, 4);
  return size <= static_cast<uint32_t>(kPodMaxBinarySize) ? static_cast<int>(size) : -1;
}

}  // namespace

size_t ScanPodFrames(const uint8_t* data, size_t count, bool legacy, PodPacketSink sink, void* context, size_t start,
                     size_t* resume) {
  if (resume) *resume = 0;
  if (!data) return 0;
  size_t keep = 0;
  bool inFrame = false;
  PodPacket packet;
  const char* chars = reinterpret_cast<const char*>(data);

  size_t i = start < count ? start : count;
  while (i < count) {
    const uint8_t byte = data[i];
    if (byte == kPodSTX) {
      keep = i;
      inFrame = true;
      packet.length = 0;
      if (count <= i + 4) break;
      packet.id = static_cast<uint16_t>(PodReadDigits(chars + i + 1, legacy ? 2 : 4));
      i += 5;
      continue;
    }
    if (!inFrame) {
      ++i;
      continue;
    }
    if (i - keep > static_cast<size_t>(kPodFrameGiveUp)) {
      inFrame = false;
      keep = i;
      ++i;
      continue;
    }
    if (byte != kPodETX) {
      ++i;
      continue;
    }

    if (!legacy && packet.id == kPodBinaryId) {
      const int size = BinarySize(data, keep, i);
      if (size < 0) {
        // A size that cannot be right: give the block up now rather than wait
        // for bytes that would hold back every frame behind it.
        keep = i + 1;
        inFrame = false;
        packet.Reset();
        ++i;
        continue;
      }
      const size_t s = static_cast<size_t>(size);
      if (i + s + 4 > count) break;  // raw bytes, checksum and closing byte not all here
      packet.length = static_cast<uint16_t>(s);
      std::memcpy(packet.text, data + i + 1, s);
      packet.checksum = static_cast<uint8_t>(PodReadDigits(chars + i + 1 + s, 2));
      if (PodChecksum(packet.text, packet.length) == packet.checksum) sink(context, packet, keep);
      keep = i + 1 + s;
      inFrame = false;
      packet.Reset();
      i = keep;
      continue;
    }

    // A text frame: n characters of data between the header and the checksum.
    const uint16_t n = static_cast<uint16_t>(i - keep - 7);
    if (n <= kPodMaxReceivedText) {
      packet.length = n;
      std::memcpy(packet.text, data + keep + 5, n);
      packet.text[n] = '\0';
      packet.checksum = static_cast<uint8_t>(PodReadDigits(chars + i - 2, 2));
      if (PodChecksum(data + keep + 1, static_cast<uint16_t>(n + 4)) == packet.checksum) sink(context, packet, keep);
    }
    keep = i;
    inFrame = false;
    packet.Reset();
    ++i;
  }
  if (resume) *resume = inFrame ? keep : count;
  return keep;
}
