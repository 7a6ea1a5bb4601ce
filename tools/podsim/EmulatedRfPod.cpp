/*
 * Builds the raw data units an emulated RF pod's packets carry, and gives each family's rate, unit
 * size, samples per unit and relayed command table. Packet writes the same five-byte header into
 * every unit, then either 24-bit BIO codes with a status byte or groups of 12-bit codes packed by
 * PutGroup. The sample values come from BioCode and Code12, so a unit's content depends only on
 * its sample number. UnitsPerSecond, UnitBytes and SamplesPerUnit all switch on the family that
 * FamilyOf derives from the device type, so moving a type to another family changes all of them
 * together.
 */
#include "podsim/EmulatedRfPod.h"

namespace podsim {

namespace {

// Writes the low 24 bits little-endian at `at`, so raw must hold at+3 bytes; a negative code keeps
// its two's-complement low bits, e.g. -200000 is 0xFCF2C0 and becomes C0 F2 FC.
void Put24(std::string& raw, size_t at, int32_t code) {
  const auto u = static_cast<uint32_t>(code) & 0xFFFFFFu;
  raw[at] = static_cast<char>(u & 0xFF);
  raw[at + 1] = static_cast<char>((u >> 8) & 0xFF);
  raw[at + 2] = static_cast<char>((u >> 16) & 0xFF);
}

// Four (5311) or three (5466) 12-bit values into one group.
void PutGroup(std::string& raw, size_t at, const int32_t* codes, bool four) {
  // Each pair of 12-bit values shares three bytes: the first's low byte, then its high nibble with
  // the second's low nibble above it, then the second's high byte; e.g. 0x123 and 0x456 give 23 61
  // 45. The 0xFFF mask keeps only the low 12 bits of a negative code, so -100 is packed as 0xF9C.
  auto c = [&](int k) { return static_cast<uint32_t>(codes[k]) & 0xFFFu; };
  raw[at] = static_cast<char>(c(0) & 0xFF);
  raw[at + 1] = static_cast<char>((c(0) >> 8) | ((c(1) & 0x0F) << 4));
  raw[at + 2] = static_cast<char>(c(1) >> 4);
  raw[at + 3] = static_cast<char>(c(2) & 0xFF);
  // The 5466 leaves the high half of its fifth byte alone: it is not read.
  raw[at + 4] = static_cast<char>((c(2) >> 8) | (four ? (c(3) & 0x0F) << 4 : 0xA0));
  // A four-value group takes six bytes and a three-value group five, matching the group stride
  // Packet uses.
  if (four) raw[at + 5] = static_cast<char>(c(3) >> 4);
}

}  // namespace

// Any type outside these ranges is kNone, for which UnitBytes is 0, so Packet returns an empty
// string and CommandsOf returns no commands.
EmulatedRfPod::Family EmulatedRfPod::FamilyOf(uint16_t deviceType) {
  if (deviceType >= 19 && deviceType <= 22) return Family::k5462;
  if (deviceType == 23 || deviceType == 24) return Family::k5311;
  if (deviceType == 26 || deviceType == 27) return Family::k5461;
  if (deviceType == 28 || deviceType == 29) return Family::k5466;
  return Family::kNone;
}

double EmulatedRfPod::UnitsPerSecond() const {
  switch (GetFamily()) {
    case Family::k5462:
    case Family::k5461:
      // The value 11 means ten per second; otherwise secondsPerSample 2 gives 0.5 units per
      // second, and 0 is treated as 1. A 5311 at 200 samples per second sends 200 / 9, about 22.2
      // units per second.
      if (secondsPerSample == 11) return 10.0;
      return secondsPerSample ? 1.0 / secondsPerSample : 1.0;
    case Family::k5311: return sampleRate / 9.0;
    case Family::k5466: return sampleRate / 11.0;
    case Family::kNone: break;
  }
  return 0.0;
}

size_t EmulatedRfPod::UnitBytes() const {
  switch (GetFamily()) {
    case Family::k5462:
    // BIO units hold the header, a 24-bit code at 5 and a status byte at 9, or a second code at 9
    // and status at 13 when channel 2 is on. The 5311 groups end at byte 60 and the 5466 groups at
    // byte 61, so the last byte of either unit stays zero.
    case Family::k5461: return channel2 ? 14 : 10;
    case Family::k5311: return 61;
    case Family::k5466: return 62;
    case Family::kNone: break;
  }
  return 0;
}

int EmulatedRfPod::SamplesPerUnit() const {
  switch (GetFamily()) {
    // These counts match the number of groups Packet writes for each family; a BIO unit carries
    // one sample per channel.
    case Family::k5311: return 9;
    case Family::k5466: return 11;
    case Family::kNone: return 0;
    default: return 1;
  }
}

int32_t EmulatedRfPod::BioCode(uint64_t sample, int channel) {
  // Any nonzero channel takes the negative form; e.g. sample 1234 gives 100234 on channel 0 and
  // -200234 on channel 1, repeating every 1000 samples.
  const auto step = static_cast<int32_t>(sample % 1000);
  return channel == 0 ? 100000 + step : -200000 - step;
}

int32_t EmulatedRfPod::Code12(uint64_t sample, int channel) {
  // Channel 3 cycles from -100 to -93 every 8 samples; the others climb in steps of 4 over 32
  // samples, e.g. sample 33 of channel 2 is 3004, and the largest, 3124, still fits in 12 bits.
  if (channel == 3) return -100 + static_cast<int32_t>(sample % 8);
  return 1000 + 1000 * channel + static_cast<int32_t>(sample % 32) * 4;
}

std::string EmulatedRfPod::Packet(char transceiver, uint8_t sequence, uint64_t firstSample, int units) const {
  const size_t unit = UnitBytes();
  std::string raw;
  // No nextSample or nextSequence is read or advanced here: the caller passes the first sample and
  // sequence and keeps its own counters.
  if (unit == 0 || units <= 0) return raw;
  uint64_t sample = firstSample;
  for (int u = 0; u < units; ++u) {
    std::string bytes(unit, '\0');
    bytes[0] = static_cast<char>(sequence);
    bytes[1] = static_cast<char>(deviceType & 0xFF);
    bytes[2] = static_cast<char>(id >> 8);
    bytes[3] = static_cast<char>(id & 0xFF);
    bytes[4] = transceiver;
    const Family family = GetFamily();
    if (family == Family::k5462 || family == Family::k5461) {
      // Status: the strength above 64 in the low six bits, flags above them.
      const auto status = static_cast<char>(0xC0 | ((rssi - 64) & 0x3F));
      Put24(bytes, 5, BioCode(sample, 0));
      if (channel2) {
        Put24(bytes, 9, BioCode(sample, 1));
        bytes[13] = status;
      } else {
        bytes[9] = status;
      }
      ++sample;
    } else {
      // The 5311 and 5466 report the raw strength byte, and their groups begin right after it at
      // byte 6.
      bytes[5] = static_cast<char>(rssi);
      const bool four = family == Family::k5311;
      const int groups = four ? 9 : 11;
      for (int g = 0; g < groups; ++g, ++sample) {
        // All four codes are computed for every group; PutGroup uses channel 3 only for the 5311.
        const int32_t codes[4] = {Code12(sample, 0), Code12(sample, 1), Code12(sample, 2), Code12(sample, 3)};
        PutGroup(bytes, 6 + static_cast<size_t>(g) * (four ? 6 : 5), codes, four);
      }
    }
    raw += bytes;
  }
  return raw;
}

// The 5311 and 5466 share one table with "5311_" names. The 5461 and 5462 share another that
// differs from it only by prefix, and from 0x1068 on the same codes carry other commands, so only
// the family picks which meaning applies.
std::vector<SimCommand> EmulatedRfPod::CommandsOf(Family family) {
  if (family == Family::k5311 || family == Family::k5466) {
    return {
        {"5311_SetDeviceType", 0x1064, "uint8 type", ""},
        {"5311_SetID", 0x1065, "uint16 id", ""},
        {"5311_GetFreq", 0x1066, "", "uint8 band;uint8 freq"},
        {"5311_SetFreq", 0x1067, "uint8 band;uint8 freq", ""},
        {"5311_SetBias", 0x1068, "uint16 bias", ""},
        {"5311_GetBias", 0x1069, "", "uint16 bias"},
        {"5311_SetSampleRate", 0x106A, "uint16 rate", ""},
        {"5311_GetSampleRate", 0x106B, "", "uint16 rate"},
        {"5311_SetConfig", 0x106C, "uint8 config", ""},
        {"5311_GetConfig", 0x106D, "", "uint8 config"},
        {"5311_SetConfigFlag", 0x106E, "", ""},
        {"5311_ClearConfigFlag", 0x106F, "", ""},
    };
  }
  if (family == Family::kNone) return {};
  const std::string p = family == Family::k5461 ? "5461_" : "5462_";
  return {
      {p + "SetDeviceType", 0x1064, "uint8 type", ""},
      {p + "SetID", 0x1065, "uint16 id", ""},
      {p + "GetFreq", 0x1066, "", "uint8 band;uint8 freq"},
      {p + "SetFreq", 0x1067, "uint8 band;uint8 freq", ""},
      {p + "SetBias", 0x1068, "uint8 bias1;uint8 bias2", ""},
      {p + "GetBias", 0x1069, "", "uint8 bias1;uint8 bias2"},
      {p + "SetTRCReg", 0x106A, "uint8 reg;uint8 value", ""},
      {p + "GetTRCReg", 0x106B, "uint8 reg", "uint8 value"},
      {p + "SetConfigFlag", 0x106C, "", ""},
      {p + "ClearConfigFlag", 0x106D, "", ""},
      {p + "SetChannel2", 0x106E, "uint8 enable", ""},
      {p + "GetChannel2", 0x106F, "", "uint8 enabled"},
      {p + "SetSecondsPerSample", 0x1070, "uint8 samples", ""},
      {p + "GetSecondsPerSample", 0x1071, "", "uint8 samples"},
      {p + "SetVrefCorrection", 0x1072, "uint8 correction", ""},
      {p + "GetVrefCorrection", 0x1073, "", "uint8 correction"},
  };
}

}  // namespace podsim
