/*
 * Returns the preamp family's shared command table. The table is built once on the first call and
 * kept in static storage, so the returned span stays valid for callers such as AddCommands.
 */
#include "devices/preamp/PreampCommands.h"

std::span<const PodCommand> PreampFamilyCommands() {
  // Each entry gives a name, an id, an argument signature and a reply signature, with fields
  // separated by semicolons. SetDAC_AC and EnableDAC_AC take arguments and also reply, unlike the
  // other setters.
  static const PodCommand table[] = {
      PodCommand("GetSampleRate", 100, "", "uint16 rate"),
      PodCommand("SetSampleRate", 101, "uint16 rate", ""),
      PodCommand("GetHighPass", 102, "uint8 channel", "uint8 high_pass"),
      PodCommand("SetHighPass", 103, "uint8 channel;uint8 high_pass", ""),
      PodCommand("GetLowPass", 104, "uint8 channel", "uint32 low_pass"),
      PodCommand("SetLowPass", 105, "uint8 channel;uint32 low_pass", ""),
      PodCommand("GetDCType", 106, "uint8 channel", "uint8 dc_type"),
      PodCommand("SetDCType", 107, "uint8 channel;uint8 dc_type", ""),
      PodCommand("GetGain", 108, "uint8 channel", "uint8 gain"),
      PodCommand("SetGain", 109, "uint8 channel;uint8 gain", ""),
      PodCommand("GetDAC", 110, "", "sint16 dac"),
      PodCommand("SetDAC", 111, "sint16 dac", ""),
      PodCommand("GetDAC_CH", 112, "uint8 channel;", "sint16 dac"),
      PodCommand("SetDAC_CH", 113, "uint8 channel;sint16 dac", ""),
      PodCommand("GetADC", 114, "", "uint16 adc"),
      PodCommand("SetGroundControl", 118, "uint8 gnd", ""),
      PodCommand("GetGroundControl", 119, "", "uint8 gnd"),
      PodCommand("SetDAC_AC", 120, "uint8 channel;uint8 freq;uint8 amp", "uint8 freq;uint8 amp"),
      PodCommand("EnableDAC_AC", 121, "uint8 channel;uint8 enable", "uint8 enable"),
      PodCommand("GetDAC_AC", 122, "uint8 channel", "uint8 freq;uint8 amp"),
      PodCommand("GetEnableDAC_AC", 123, "uint8 channel", "uint8 enable"),
      PodCommand("SetTTLOut", 124, "uint8 ttl", ""),
      PodCommand("GetTTLOut", 125, "", "uint8 ttl"),
      PodCommand("GetTTLIn", 126, "", "uint8 ttl"),
      PodCommand("EnableTTLEvents", 127, "uint8 enable", ""),
  };
  // The span's length comes from the array, so adding a row needs no other change here.
  return table;
}
