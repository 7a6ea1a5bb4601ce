/*
 * Builds a frame from a packet: it checks the length, the absence of NUL in the text and the
 * legacy limits, then writes STX, the header digits, the text, two checksum digits and ETX.
 */
#include "core/pod/PodFrame.h"

#include <cstring>

#include "core/pod/PodChecksum.h"

int FormatPodFrame(const PodPacket& packet, bool legacy, char* out) {
  const int length = packet.length;
  if (length > kPodMaxSendLength) return -1;
  if (std::memchr(packet.text, '\0', static_cast<size_t>(length)) != nullptr) return -1;
  if (legacy && (length > kPodMaxLegacyLength || packet.id > 0xFF)) return -1;

  out[0] = static_cast<char>(kPodSTX);
  uint8_t checksum = packet.checksum;
  if (legacy) {
    PodWriteDigits(packet.id, 2, out + 1);
    PodWriteDigits(static_cast<uint32_t>(length), 2, out + 3);
  } else {
    PodWriteDigits(packet.id, 4, out + 1);
  }
  std::memcpy(out + 5, packet.text, static_cast<size_t>(length));
  // The legacy header differs from the four id digits the stored checksum covers.
  if (legacy) checksum = PodChecksum(out + 1, static_cast<uint16_t>(length + 4));
  // For a 10-character text the checksum digits go to out[15] and out[16], ETX to out[17] and the
  // NUL to out[18], and 18 is returned.
  PodWriteDigits(checksum, 2, out + 5 + length);
  out[7 + length] = static_cast<char>(kPodETX);
  out[8 + length] = '\0';
  return length + kPodFrameOverhead;
}
