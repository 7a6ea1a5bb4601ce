/*
 * Builds the two fixed command tables, each a function-local static vector created on the first
 * call and handed out as a read-only span, so every caller shares one copy and none owns it. Each
 * entry pairs a shared name from pod_names with a numeric id and, where the command carries
 * values, semicolon-separated "type name" field lists. The tables give the same name different ids
 * (Bootload is 7 in the current table and 22 in the legacy one), so a lookup must use the table
 * that matches the device.
 */
#include "core/pod/PodBaseCommands.h"

#include <vector>

#include "core/pod/PodResult.h"

using namespace pod_names;

std::span<const PodCommand> PodCurrentBaseCommands() {
  // A static local is initialised once, and under C++11 rules that initialisation is thread-safe,
  // so concurrent first calls all see one fully built table.
  static const std::vector<PodCommand> table = {
      PodCommand(kAck, 0),
      PodCommand(kNack, 1),
      PodCommand(kPing, kPodPingId),
      PodCommand(kReset, kPodResetId),
      PodCommand(kError, 4, "", "uint16 error"),
      PodCommand(kStatus, 5),
      PodCommand(kStream, 6, "uint8 enable"),
      PodCommand(kBootload, 7),
      PodCommand(kGetDevType, 8, "", "uint16 type"),
      PodCommand(kGetDevId, 9, "", "uint16 id", 10000),
      PodCommand(kSampleRate, 10, "", "uint16 sample_rate"),
      PodCommand(kBinary, 11, "", "uint16 size"),
      PodCommand(kFirmware, 12, "", "uint8 major;uint8 minor;uint16 build"),
  };
  // The span views the static vector's storage. It stays valid because the vector is never changed
  // and lives until the program ends.
  return table;
}

std::span<const PodCommand> PodLegacyBaseCommands() {
  // Here ids run 3 through 29 in order after Ack, Nack and Ping. Ids shared with the current table
  // mean other commands here: 4 is DA_Zero here but Error there.
  static const std::vector<PodCommand> table = {
      PodCommand(kAck, 0),
      PodCommand(kNack, 1),
      PodCommand(kPing, kPodPingId),
      PodCommand(kAutozero, 3),
      PodCommand(kDAZero, 4, "uint8 channel"),
      PodCommand(kDataReport, 5, "", "string report"),
      PodCommand(kGainReport, 6, "", "string report"),
      PodCommand(kStatusReport, 7, "", "string report"),
      PodCommand(kBiasReport, 8, "", "string report"),
      PodCommand(kSetBias, 9, "uint8 channel;uint16 value"),
      PodCommand(kGetDASpecs, 10),
      PodCommand(kDASpecs, 11, "", "float span;float value;uint8 numBits"),
      PodCommand(kReadBias, 12),
      PodCommand(kReadGain, 13),
      PodCommand(kReset, 14),
      PodCommand(kReadId, 15),
      PodCommand(kIdReport, 16, "",
                 "uint16 model;uint8 hardwareRevision;string softwareVersion;uint16 id;float sampleRate"),
      PodCommand(kSetFosc, 17, "uint8 frequency"),
      PodCommand(kSetGain, 18, "string gain"),
      PodCommand(kGetGainSpecs, 19),
      PodCommand(kGainSpecs, 20, "",
                 "uint8 numChannels;uint8 numBits;float lowGain;float highGain;float postGain;uint8 notchType"),
      PodCommand(kSetId, 21, "uint16 id"),
      PodCommand(kBootload, 22),
      PodCommand(kSweep, 23),
      PodCommand(kDataStreamOn, 24),
      PodCommand(kDataStreamOff, 25),
      PodCommand(kClearErrorStatus, 26),
      PodCommand(kSensorIdReport, 27, "", "string report"),
      PodCommand(kReadSensorIds, 28),
      PodCommand(kSetSensorIds, 29, "", "uint32 ID1;uint32 ID2"),
  };
  return table;
}
