/*
 * Holds the three fixed channel tables and translates between a panel's flat channel list and the
 * band code and channel number used on the wire. The NA list is the low table followed by the high
 * table, so list indices 0-45 fall in the low table and 46-91 in the high one. The EU list is its
 * table alone. RfChannelToWire goes from list index to wire pair, RfFindWireChannel goes back and
 * also recovers the list index, and RfChannelLabel chains the two to reach a table entry.
 */
#include "devices/rf/RfChannelTables.h"

namespace {

// Labels are the frequency without trailing zeros; the register bytes follow
// the synthesiser relation to within 0.05 MHz.
const std::array<rf_channel_t, 46> kNaLow = {{
    {"903.5 Mhz", 119, 143, 35, 135},  {"903.75 Mhz", 79, 95, 25, 135}, {"904 Mhz", 36, 44, 50, 136},
    {"904.25 Mhz", 68, 82, 37, 136},   {"904.5 Mhz", 39, 47, 15, 136},  {"904.75 Mhz", 161, 193, 39, 136},
    {"905 Mhz", 59, 71, 25, 137},      {"905.25 Mhz", 79, 95, 35, 137}, {"905.5 Mhz", 119, 143, 55, 137},
    {"905.75 Mhz", 123, 148, 72, 137}, {"906 Mhz", 150, 179, 0, 138},   {"906.25 Mhz", 164, 196, 23, 138},
    {"906.5 Mhz", 119, 143, 65, 138},  {"906.75 Mhz", 52, 63, 55, 138}, {"907 Mhz", 59, 71, 35, 139},
    {"907.25 Mhz", 167, 199, 1, 139},  {"907.5 Mhz", 39, 47, 25, 139},  {"907.75 Mhz", 130, 156, 72, 139},
    {"908 Mhz", 44, 53, 30, 140},      {"908.25 Mhz", 79, 95, 55, 140}, {"908.5 Mhz", 120, 143, 10, 140},
    {"908.75 Mhz", 131, 157, 71, 140}, {"909 Mhz", 39, 47, 30, 141},    {"909.25 Mhz", 164, 196, 64, 141},
    {"909.5 Mhz", 120, 143, 20, 141},  {"909.75 Mhz", 79, 95, 65, 141}, {"910 Mhz", 59, 71, 50, 142},
    {"910.25 Mhz", 70, 84, 48, 142},   {"910.5 Mhz", 39, 47, 35, 142},  {"910.75 Mhz", 60, 72, 42, 142},
    {"911 Mhz", 59, 71, 55, 143},      {"911.25 Mhz", 53, 63, 0, 143},  {"911.5 Mhz", 120, 143, 40, 143},
    {"911.75 Mhz", 161, 192, 70, 143}, {"912 Mhz", 34, 41, 35, 144},    {"912.25 Mhz", 64, 76, 3, 144},
    {"912.5 Mhz", 120, 143, 50, 144},  {"912.75 Mhz", 80, 95, 10, 144}, {"913 Mhz", 59, 71, 65, 145},
    {"913.25 Mhz", 141, 168, 68, 145}, {"913.5 Mhz", 39, 47, 45, 145},  {"913.75 Mhz", 168, 199, 16, 145},
    {"914 Mhz", 59, 71, 70, 146},      {"914.25 Mhz", 80, 95, 20, 146}, {"914.5 Mhz", 120, 143, 70, 146},
    {"914.75 Mhz", 86, 102, 18, 146},
}};
// Continues the NA list: its entry k is list index 46 + k, sent as band code 8 with channel k.
const std::array<rf_channel_t, 46> kNaHigh = {{
    {"915 Mhz", 60, 71, 0, 147},     {"915.25 Mhz", 135, 160, 33, 147}, {"915.5 Mhz", 121, 143, 5, 147},
    {"915.75 Mhz", 53, 63, 20, 147}, {"916 Mhz", 44, 53, 60, 148},      {"916.25 Mhz", 154, 182, 19, 148},
    {"916.5 Mhz", 39, 47, 55, 148},  {"916.75 Mhz", 162, 192, 62, 148}, {"917 Mhz", 60, 71, 10, 149},
    {"917.25 Mhz", 80, 95, 40, 149}, {"917.5 Mhz", 121, 143, 25, 149},  {"917.75 Mhz", 157, 186, 68, 149},
    {"918 Mhz", 36, 43, 30, 150},    {"918.25 Mhz", 134, 158, 14, 150}, {"918.5 Mhz", 121, 143, 35, 150},
    {"918.75 Mhz", 80, 95, 50, 150}, {"919 Mhz", 60, 71, 20, 151},      {"919.25 Mhz", 160, 189, 54, 151},
    {"919.5 Mhz", 39, 47, 65, 151},  {"919.75 Mhz", 151, 178, 33, 151}, {"920 Mhz", 37, 44, 25, 152},
    {"920.25 Mhz", 53, 63, 40, 152}, {"920.5 Mhz", 121, 143, 55, 152},  {"920.75 Mhz", 157, 185, 43, 152},
    {"921 Mhz", 39, 47, 70, 153},    {"921.25 Mhz", 139, 164, 56, 153}, {"921.5 Mhz", 121, 143, 65, 153},
    {"921.75 Mhz", 80, 95, 70, 153}, {"922 Mhz", 60, 71, 35, 154},      {"922.25 Mhz", 131, 154, 27, 154},
    {"922.5 Mhz", 40, 47, 0, 154},   {"922.75 Mhz", 159, 187, 47, 154}, {"923 Mhz", 60, 71, 40, 155},
    {"923.25 Mhz", 81, 95, 5, 155},  {"923.5 Mhz", 122, 143, 10, 155},  {"923.75 Mhz", 130, 153, 54, 155},
    {"924 Mhz", 34, 41, 70, 156},    {"924.25 Mhz", 138, 162, 37, 156}, {"924.5 Mhz", 122, 143, 20, 156},
    {"924.75 Mhz", 53, 63, 60, 156}, {"925 Mhz", 60, 71, 50, 157},      {"925.25 Mhz", 124, 145, 6, 157},
    {"925.5 Mhz", 40, 47, 10, 157},  {"925.75 Mhz", 144, 169, 54, 157}, {"926 Mhz", 60, 71, 55, 158},
    {"926.25 Mhz", 81, 95, 25, 158},
}};
// The whole EU list; its index is sent unchanged as the channel, with band code 16.
const std::array<rf_channel_t, 8> kEu = {{
    {"868.1 Mhz", 109, 136, 9, 100},
    {"868.3 Mhz", 114, 143, 58, 100},
    {"868.5 Mhz", 37, 47, 45, 100},
    {"868.7 Mhz", 114, 143, 62, 100},
    {"868.9 Mhz", 114, 143, 64, 100},
    {"869.1 Mhz", 37, 47, 47, 101},
    {"869.3 Mhz", 114, 143, 68, 101},
    {"869.7 Mhz", 76, 95, 23, 101},
}};

}  // namespace

const std::array<rf_channel_t, 46>& rf_channels_na_low() { return kNaLow; }
const std::array<rf_channel_t, 46>& rf_channels_na_high() { return kNaHigh; }
const std::array<rf_channel_t, 8>& rf_channels_eu() { return kEu; }

// Only type 25 selects EU; every other value, including 0 or an unknown type, falls to NA.
uint8_t RfBandOfReceiverType(uint16_t receiverType) { return receiverType == 25 ? kRfBandEU : kRfBandNA; }

int RfChannelListSize(uint8_t band) {
  if (band == kRfBandNA) return static_cast<int>(kNaLow.size() + kNaHigh.size());
  if (band == kRfBandEU) return static_cast<int>(kEu.size());
  return 0;
}

// This range check also rejects any band other than NA or EU, since that band's size is 0 and no
// index satisfies 0 <= index < 0.
bool RfChannelToWire(uint8_t band, int index, uint8_t* channel, uint8_t* bandCode) {
  if (index < 0 || index >= RfChannelListSize(band)) return false;
  uint8_t ch = static_cast<uint8_t>(index);
  // EU keeps these defaults: channel equals index and code stays kRfBandCodeEu.
  uint8_t code = kRfBandCodeEu;
  if (band == kRfBandNA) {
    const int low = static_cast<int>(kNaLow.size());
    // Worked case: NA index 50 is not below 46, so it goes out as band code 8, channel 4, which is
    // the "916 Mhz" entry of the high table.
    code = index < low ? kRfBandCodeNaLow : kRfBandCodeNaHigh;
    ch = static_cast<uint8_t>(index < low ? index : index - low);
  }
  // Either output may be null; only the non-null ones are written.
  if (channel) *channel = ch;
  if (bandCode) *bandCode = code;
  return true;
}

const rf_channel_t* RfFindWireChannel(uint8_t bandCode, uint8_t channel, int* listIndex) {
  const rf_channel_t* entry = nullptr;
  // Starts as the channel itself, which already is the list index for the low NA table and for EU.
  int index = channel;
  if (bandCode == kRfBandCodeNaLow && channel < kNaLow.size()) {
    entry = &kNaLow[channel];
  } else if (bandCode == kRfBandCodeNaHigh && channel < kNaHigh.size()) {
    entry = &kNaHigh[channel];
    // Shifts a high-table channel back into the combined NA list: channel 4 gives list index 50,
    // the inverse of RfChannelToWire.
    index += static_cast<int>(kNaLow.size());
  } else if (bandCode == kRfBandCodeEu && channel < kEu.size()) {
    entry = &kEu[channel];
  }
  // listIndex is written only when an entry was found, so the caller's value survives an unknown
  // band code or an out-of-table channel.
  if (entry && listIndex) *listIndex = index;
  return entry;
}

std::string RfChannelLabel(uint8_t band, int index) {
  uint8_t channel = 0, code = 0;
  if (!RfChannelToWire(band, index, &channel, &code)) return "0 Mhz";
  // The dereference relies on RfChannelToWire having succeeded: every pair it produces lies inside
  // a table, so RfFindWireChannel cannot return null here.
  return RfFindWireChannel(code, channel)->label;
}
