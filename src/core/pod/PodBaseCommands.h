// The two base command tables every pod device starts from, and the command
// names the pod framework shares with the device files.
#pragma once

#include <cstddef>
#include <span>

#include "core/pod/PodCommand.h"

namespace pod_names {

// Both command sets.
inline constexpr const char* kAck = "Ack";
inline constexpr const char* kNack = "Nack";
inline constexpr const char* kPing = "Ping";
inline constexpr const char* kReset = "Reset";
inline constexpr const char* kBootload = "Bootload";

// The current command set.
inline constexpr const char* kError = "Error";
inline constexpr const char* kStatus = "Status";
inline constexpr const char* kStream = "Stream";
inline constexpr const char* kGetDevType = "Get_Dev_Type";
inline constexpr const char* kGetDevId = "Get_Dev_Id";
inline constexpr const char* kSampleRate = "Sample_Rate";
inline constexpr const char* kBinary = "Binary";
inline constexpr const char* kFirmware = "Firmware";

// The legacy command set.
inline constexpr const char* kAutozero = "Autozero";
inline constexpr const char* kDAZero = "DA_Zero";
inline constexpr const char* kDataReport = "Data_Report";
inline constexpr const char* kGainReport = "Gain_Report";
inline constexpr const char* kStatusReport = "Status_Report";
inline constexpr const char* kBiasReport = "Bias_Report";
inline constexpr const char* kSetBias = "Set_Bias";
inline constexpr const char* kGetDASpecs = "Get_DA_Specs";
inline constexpr const char* kDASpecs = "DA_Specs";
inline constexpr const char* kReadBias = "Read_Bias";
inline constexpr const char* kReadGain = "Read_Gain";
inline constexpr const char* kReadId = "Read_ID";
inline constexpr const char* kIdReport = "ID_Report";
inline constexpr const char* kSetFosc = "Set_Fosc";
inline constexpr const char* kSetGain = "Set_Gain";
inline constexpr const char* kGetGainSpecs = "Get_Gain_Specs";
inline constexpr const char* kGainSpecs = "Gain_Specs";
inline constexpr const char* kSetId = "Set_ID";
inline constexpr const char* kSweep = "Sweep";
inline constexpr const char* kDataStreamOn = "Data_Stream_On";
inline constexpr const char* kDataStreamOff = "Data_Stream_Off";
inline constexpr const char* kClearErrorStatus = "Clear_Error_Status";
inline constexpr const char* kSensorIdReport = "Sensor_ID_Report";
inline constexpr const char* kReadSensorIds = "Read_Sensor_IDs";
inline constexpr const char* kSetSensorIds = "Set_Sensor_IDs";

// Filter names the device panels share.
inline constexpr const char* kFilterFamily = "Butterworth";
inline constexpr const char* kFilterKinds[] = {"Band Pass", "High Pass", "Low Pass"};

}  // namespace pod_names

// The current command set (ids 0 to 12) and the legacy one (ids 0 to 29), in
// id order. Built on first use; the tables live until the program ends.
std::span<const PodCommand> PodCurrentBaseCommands();
std::span<const PodCommand> PodLegacyBaseCommands();
