/*
 * Maps an RF pod's device type to one of four families, and builds the BIO and multi-channel tests
 * and the model text on that family. The full pod name and the data-type name come from their own
 * tables, indexed by the code's offset from the first valid value.
 */
#include "devices/rf/RfPodTypes.h"

#include <array>

RfPodFamily RfPodFamilyOfType(uint16_t deviceType) {
  switch (deviceType) {
    case 19:
    case 20:
    case 21:
    case 22: return RfPodFamily::k5462;
    case 23:
    case 24: return RfPodFamily::k5311;
    case 26:
    case 27: return RfPodFamily::k5461;
    case 28:
    case 29: return RfPodFamily::k5466;
    // Any type outside 19-24 and 26-29 lands here, including 25 and the receivers' 17, so both
    // family tests below answer false for it.
    default: return RfPodFamily::kNone;
  }
}

bool RfIsBioPodType(uint16_t deviceType) {
  const RfPodFamily family = RfPodFamilyOfType(deviceType);
  return family == RfPodFamily::k5462 || family == RfPodFamily::k5461;
}

bool RfIsMultiChannelPodType(uint16_t deviceType) {
  const RfPodFamily family = RfPodFamilyOfType(deviceType);
  return family == RfPodFamily::k5311 || family == RfPodFamily::k5466;
}

std::string RfPodModelText(uint16_t deviceType) {
  switch (RfPodFamilyOfType(deviceType)) {
    case RfPodFamily::k5462: return "5462";
    case RfPodFamily::k5311: return "5311";
    case RfPodFamily::k5461: return "5461";
    case RfPodFamily::k5466: return "5466";
    case RfPodFamily::kNone: break;
  }
  return "???";
}

std::string RfPodTypeName(uint16_t deviceType) {
  static const std::array<const char*, 11> kNames = {"5462 NA x1", "5462 NA x2", "5462 EU x1", "5462 EU x2",
                                                     "5311 NA",    "5311 EU",    "Unknown",    "5461 NA",
                                                     "5461 EU",    "5466 NA",    "5466 EU"};
  // Example: type 26 gives index 7, "5461 NA"; type 25 sits at index 6, the table's "Unknown"
  // entry.
  if (deviceType < 19 || deviceType > 29) return "Unknown";
  return kNames[deviceType - 19u];
}

std::string RfDataTypeName(int32_t dataType) {
  static const std::array<const char*, 14> kNames = {"Unknown", "EEG",       "BIO", "Temperature", "Video", "Unused",
                                                     "Score",   "Power EEG", "EMG", "Annotation",  "FSCV",  "Power EMG",
                                                     "MJPG",    ""};
  // Code 13 passes this check and returns its empty entry, not "Unknown".
  if (dataType < 0 || dataType >= static_cast<int32_t>(kNames.size())) return "Unknown";
  return kNames[static_cast<size_t>(dataType)];
}
