/*
 * Computes packet checksums and writes and reads fixed-width hex digit text.
 */
#include "core/pod/PodChecksum.h"

uint8_t PodChecksum(const void* bytes, uint16_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  unsigned sum = 0;
  for (uint16_t i = 0; i < count; ++i) sum += p[i];
  // The result is the one's complement of the byte sum truncated to 8 bits: bytes 0x01 and 0x02
  // sum to 3, which gives 0xFC.
  return static_cast<uint8_t>(~sum);
}

uint8_t PodPacketChecksum(const PodPacket& packet) {
  char id[4];
  PodWriteDigits(packet.id, 4, id);
  // Undoing each part's complement gives back its raw byte sum, so the result equals the checksum
  // of the four id digits followed by the text.
  unsigned sum = static_cast<uint8_t>(~PodChecksum(id, 4));
  uint16_t length = packet.length < kPodPacketTextSize ? packet.length : kPodPacketTextSize;
  sum += static_cast<uint8_t>(~PodChecksum(packet.text, length));
  return static_cast<uint8_t>(~sum);
}

void SealPodPacket(PodPacket* packet, uint16_t id, int length) {
  packet->id = id;
  // The caller must leave room in text for the terminator at index length.
  packet->text[length] = '\0';
  packet->length = static_cast<uint16_t>(length);
  packet->checksum = PodPacketChecksum(*packet);
}

uint32_t PodReadDigits(const char* digits, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 4) + static_cast<uint32_t>(PodDigitValue(digits[i]));
  return value;
}

void PodWriteDigits(uint32_t value, int count, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = count - 1; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    // Digits fill from the right, so 26 with count 4 writes "001A". Bits beyond count digits are
    // dropped.
    value >>= 4;
  }
}
