// One packet of the pod wire protocol, as sent or as received.
//
// Text packets carry their data as uppercase hexadecimal characters; binary
// blocks (id 11 in the four-digit framing) carry raw bytes. The record is
// copied whole by value wherever it is passed on.
#pragma once

#include <cstdint>

constexpr uint8_t kPodSTX = 0x02;
constexpr uint8_t kPodETX = 0x03;

// "No packet": a handler record without a stored packet, an event without one.
constexpr uint16_t kPodNoPacketId = 0xFFFF;
// Id of the binary block in the four-digit framing.
constexpr uint16_t kPodBinaryId = 11;

constexpr int kPodPacketTextSize = 2050;
// Longest text the writer sends: its frame (text + 8) must fit 2052 characters.
constexpr int kPodMaxSendLength = 2043;
// Longest text a legacy frame carries: its length has two digits.
constexpr int kPodMaxLegacyLength = 255;
// Longest text frame the parser takes (characters of data).
constexpr int kPodMaxReceivedText = 1023;
// Largest binary block the parser takes (raw bytes).
constexpr int kPodMaxBinarySize = 2047;
// A frame without ETX is given up once its STX lies this far back.
constexpr int kPodFrameGiveUp = 2048;
// Characters of a frame besides its text: STX, four header, two checksum, ETX.
constexpr int kPodFrameOverhead = 8;
constexpr int kPodFrameBufferSize = kPodMaxSendLength + kPodFrameOverhead + 1;

struct PodPacket {
  uint16_t id = 0;
  // Text packet: the hexadecimal characters and a NUL. Binary block: the raw
  // bytes, without terminator.
  char text[kPodPacketTextSize];
  uint16_t length = 0;
  uint8_t checksum = 0;

  PodPacket() { text[0] = '\0'; }
  // Back to an empty packet of the given id.
  void Reset(uint16_t newId = 0) {
    id = newId;
    text[0] = '\0';
    length = 0;
    checksum = 0;
  }
};
