// Checksums and hexadecimal digits of the pod wire protocol.
#pragma once

#include <cstdint>

#include "core/pod/PodPacket.h"

// One's complement of the 8-bit sum of the bytes.
uint8_t PodChecksum(const void* bytes, uint16_t count);

// The send-side checksum: over the id as four uppercase hexadecimal digits
// followed by the packet's length characters of text.
uint8_t PodPacketChecksum(const PodPacket& packet);

// Closes a packet whose first length characters of text are written: sets
// its id, terminator, length and send-side checksum.
void SealPodPacket(PodPacket* packet, uint16_t id, int length);

// A received digit's value: c - 48 up to '9', c - 55 above (so 'A'..'F' give
// 10..15). Not checked further, as devices expect of a receiver.
inline int PodDigitValue(char c) {
  int u = static_cast<unsigned char>(c);
  return u <= '9' ? u - 48 : u - 55;
}

// True for the digits a sender writes: '0'..'9' and 'A'..'F'.
inline bool PodIsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Reads count digits, most significant first, by the receiver's rule.
uint32_t PodReadDigits(const char* digits, int count);

// Writes value as count uppercase hexadecimal digits (no terminator).
void PodWriteDigits(uint32_t value, int count, char* out);
