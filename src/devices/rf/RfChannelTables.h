// The RF channels a transceiver of the wireless receiver and an RF pod can be
// tuned to, with the text shown for each, and the mapping between a channel
// list's index and what goes on the wire (a channel number within one of
// three band codes).
//
//   NA band (receiver type 17): list index 0-45 -> band code 0, channel = index
//                               (903.5-914.75 MHz); index 46-91 -> band code 8,
//                               channel = index - 46 (915-926.25 MHz)
//   EU band (receiver type 25): list index 0-7  -> band code 16, channel = index
//                               (868.1-869.3 MHz in 0.2 MHz steps, then 869.7)
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct rf_channel_t {
  std::string label;  // "903.5 Mhz"
  // The transceiver's synthesiser setting for the channel; nothing here
  // sends it. b3 is the whole MHz minus 768, and 9/8 x 12.8 MHz x
  // (75 (b0 + 1) + b2) / (b1 + 1) is the frequency.
  uint8_t b0, b1, b2, b3;
};

// The channel lists of the receiver's panels.
constexpr uint8_t kRfBandNA = 1;
constexpr uint8_t kRfBandEU = 2;
// Band codes on the wire.
constexpr uint8_t kRfBandCodeNaLow = 0;
constexpr uint8_t kRfBandCodeNaHigh = 8;
constexpr uint8_t kRfBandCodeEu = 16;

const std::array<rf_channel_t, 46>& rf_channels_na_low();
const std::array<rf_channel_t, 46>& rf_channels_na_high();
const std::array<rf_channel_t, 8>& rf_channels_eu();

// The band (kRfBandNA or kRfBandEU) a receiver of that device type works in:
// 25 the EU band, anything else the NA band.
uint8_t RfBandOfReceiverType(uint16_t receiverType);

// Entries of the band's list: 92 (NA), 8 (EU), 0 for another band.
int RfChannelListSize(uint8_t band);

// A list index as sent: channel number and band code. False (outputs
// untouched) for an index outside the band's list or an unknown band.
bool RfChannelToWire(uint8_t band, int index, uint8_t* channel, uint8_t* bandCode);

// The table entry of a channel as received (channel number, band code), and
// the number it has in its band's list; null for a band code other than 0, 8
// and 16 or a channel beyond its table.
const rf_channel_t* RfFindWireChannel(uint8_t bandCode, uint8_t channel, int* listIndex = nullptr);

// The label of a list index of the band; "0 Mhz" for an unknown band or an
// index outside the list.
std::string RfChannelLabel(uint8_t band, int index);
