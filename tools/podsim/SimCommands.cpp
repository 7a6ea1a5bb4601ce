/*
 * Holds the two fixed command tables an emulated pod answers from, each built once on first use
 * and handed out by reference. Each entry gives a name, the numeric id, and argument and reply
 * signatures. Signatures are type-name pairs separated by semicolons, the form SimSignatureTypes
 * reads; an empty signature carries no values.
 */
#include "podsim/SimCommands.h"

namespace podsim {

const std::vector<SimCommand>& SimCurrentBaseCommands() {
  // Ids run 0 to 12 in order, matching each entry's position. A function-local static is
  // initialized only once, even when first calls happen concurrently.
  static const std::vector<SimCommand> table = {
      {"Ack", 0, "", ""},
      {"Nack", 1, "", ""},
      {"Ping", 2, "", ""},
      {"Reset", 3, "", ""},
      {"Error", 4, "", "uint16 error"},
      {"Status", 5, "", ""},
      {"Stream", 6, "uint8 enable", ""},
      {"Bootload", 7, "", ""},
      {"Get_Dev_Type", 8, "", "uint16 type"},
      {"Get_Dev_Id", 9, "", "uint16 id"},
      {"Sample_Rate", 10, "", "uint16 sample_rate"},
      {"Binary", 11, "", "uint16 size"},
      {"Firmware", 12, "", "uint8 major;uint8 minor;uint16 build"},
  };
  return table;
}

const std::vector<SimCommand>& SimLegacyBaseCommands() {
  // The legacy set reuses names such as Reset and Bootload at other ids (14 and 22 instead of 3
  // and 7), so a lookup by name or id has to use the table of the pod's command set.
  static const std::vector<SimCommand> table = {
      {"Ack", 0, "", ""},
      {"Nack", 1, "", ""},
      {"Ping", 2, "", ""},
      {"Autozero", 3, "", ""},
      {"DA_Zero", 4, "uint8 channel", ""},
      {"Data_Report", 5, "", "string report"},
      {"Gain_Report", 6, "", "string report"},
      {"Status_Report", 7, "", "string report"},
      {"Bias_Report", 8, "", "string report"},
      {"Set_Bias", 9, "uint8 channel;uint16 value", ""},
      {"Get_DA_Specs", 10, "", ""},
      {"DA_Specs", 11, "", "float span;float value;uint8 numBits"},
      {"Read_Bias", 12, "", ""},
      {"Read_Gain", 13, "", ""},
      {"Reset", 14, "", ""},
      {"Read_ID", 15, "", ""},
      {"ID_Report", 16, "", "uint16 model;uint8 hardwareRevision;string softwareVersion;uint16 id;float sampleRate"},
      {"Set_Fosc", 17, "uint8 frequency", ""},
      {"Set_Gain", 18, "string gain", ""},
      {"Get_Gain_Specs", 19, "", ""},
      {"Gain_Specs", 20, "",
       "uint8 numChannels;uint8 numBits;float lowGain;float highGain;float postGain;uint8 notchType"},
      {"Set_ID", 21, "uint16 id", ""},
      {"Bootload", 22, "", ""},
      {"Sweep", 23, "", ""},
      {"Data_Stream_On", 24, "", ""},
      {"Data_Stream_Off", 25, "", ""},
      {"Clear_Error_Status", 26, "", ""},
      {"Sensor_ID_Report", 27, "", "string report"},
      {"Read_Sensor_IDs", 28, "", ""},
      {"Set_Sensor_IDs", 29, "", "uint32 ID1;uint32 ID2"},
  };
  // The same vector is returned on every call, so references to its entries stay valid for the
  // program's life.
  return table;
}

}  // namespace podsim
