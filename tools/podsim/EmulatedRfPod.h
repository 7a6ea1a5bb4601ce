// An emulated RF pod of the wireless receiver: what it keeps (its type, id,
// RF channel and the settings its command set writes), the samples it
// transmits, and its raw data units as the receiver forwards them.
//
// Families by device type: 19-22 5462 and 26-27 5461 (BIO: one 24-bit
// channel, two with channel 2 on), 23-24 5311 (three 12-bit channels and a
// slow signed one), 28-29 5466 (three 12-bit channels).
//
// Its samples are known in advance: sample k (counted from 0 per pod) of
// channel c is BioCode(k, c) or Code12(k, c), so tests can tell what the
// computer must see.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "podsim/SimCommands.h"

namespace podsim {

struct EmulatedRfPod {
  enum class Family { kNone, k5462, k5461, k5311, k5466 };

  uint16_t deviceType = 23;
  uint16_t id = 1;
  // The RF channel it transmits on: band code (0, 8 or 16) and channel.
  uint8_t band = 0;
  uint8_t channel = 0;
  // The strength the receiver hears it with (BIO pods report 64-127 only).
  uint8_t rssi = 90;

  // Settings the command sets write and read back.
  uint16_t bias = 2000;  // 5311: the 16-bit code
  uint8_t bias1 = 100;   // 5461 / 5462
  uint8_t bias2 = 100;
  uint16_t sampleRate = 200;  // 5311 / 5466, samples per second
  uint8_t configuration = 0;  // 5311 / 5466 preset number
  bool configFlag = false;
  bool channel2 = false;         // BIO: second channel on
  uint8_t secondsPerSample = 1;  // BIO: 11 means ten samples per second
  uint8_t vrefCorrection = 0;    // BIO, millivolts below 2.5 V
  std::array<uint8_t, 256> trcRegisters{};

  // What it has sent: the next sample number and the next sequence number.
  uint64_t nextSample = 0;
  uint8_t nextSequence = 0;

  Family GetFamily() const { return FamilyOf(deviceType); }
  static Family FamilyOf(uint16_t deviceType);
  // Units sent per second at its present settings.
  double UnitsPerSecond() const;
  // Bytes of one of its units, and samples (per channel) one unit carries.
  size_t UnitBytes() const;
  int SamplesPerUnit() const;

  // One raw data packet of `units` units from sample `firstSample` on, every
  // unit with the same header (sequence, type, id, transceiver 'A' or 'B').
  std::string Packet(char transceiver, uint8_t sequence, uint64_t firstSample, int units) const;

  // The known samples: BIO channel 0 or 1 (24-bit), and the 12-bit channels
  // 0-2 of the 5311 and 5466; channel 3 of the 5311 is signed.
  static int32_t BioCode(uint64_t sample, int channel);
  static int32_t Code12(uint64_t sample, int channel);

  // The commands of its family as the receiver relays them (none for kNone).
  static std::vector<SimCommand> CommandsOf(Family family);
};

}  // namespace podsim
