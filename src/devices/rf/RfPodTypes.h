// The RF pods by the device type their packets and the receiver's stream
// information carry: 19-22 5462 (BIO), 23-24 5311, 26-27 5461 (BIO), 28-29
// 5466. 25 is the EU receiver's own type and no pod; 17 the NA receiver's.
#pragma once

#include <cstdint>
#include <string>

constexpr uint16_t kRfReceiverTypeNA = 17;
constexpr uint16_t kRfReceiverTypeEU = 25;

enum class RfPodFamily { kNone, k5462, k5311, k5461, k5466 };

RfPodFamily RfPodFamilyOfType(uint16_t deviceType);
// The BIO pods (5461 and 5462), one or two 24-bit channels.
bool RfIsBioPodType(uint16_t deviceType);
// The 5311 and the 5466, configured through the 5311 command set.
bool RfIsMultiChannelPodType(uint16_t deviceType);

// The model shown for a stream's pod: "5462", "5311", "5461", "5466" or "???".
std::string RfPodModelText(uint16_t deviceType);
// The name of a connected pod: "5462 NA x1" ... "5466 EU", "Unknown".
std::string RfPodTypeName(uint16_t deviceType);

// The names of the data-type codes 0-13 ("Unknown", "EEG", "BIO", ...; 13 is
// empty); "Unknown" for any other code.
std::string RfDataTypeName(int32_t dataType);
