// What one data stream of the wireless receiver carries: which RF pod feeds
// it (device type and pod id), how it is named and typed, and how its sample
// codes are scaled; and the fixed channel presets and RF pod stream presets
// that the receiver and its panels build such records from.
//
// The presets are built once, on first use, each later one copying earlier
// ones, and never change afterwards; callers copy them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/streams/AnalogProperties.h"

// Data-type codes a stream is given while its record is enabled.
constexpr int32_t kRfDataTypeUnknown = 0;
constexpr int32_t kRfDataTypeEEG = 1;
constexpr int32_t kRfDataTypeBIO = 2;
constexpr int32_t kRfDataTypeUnused = 5;
constexpr int32_t kRfDataTypeEMG = 8;

struct rf_stream_config_t {
  AnalogProperties analog{16, 5.0, 0.0, 1.0};
  int32_t pod_channel = -1;  // channel of the stream within its pod, from 0
  int32_t data_type = kRfDataTypeUnknown;
  std::string name = "Channel";
  std::string units = "?";
  double sample_rate = 1.0;
  uint8_t enabled = 0;
  uint16_t device_type = 0;  // RF pod device type, 19-29
  uint16_t pod_id = 0;
};

// The record defaults above.
rf_stream_config_t rf_stream_config_init();
// A record with these values and pod channel 0.
rf_stream_config_t rf_stream_config_make(const AnalogProperties& analog, int32_t dataType, const std::string& name,
                                         const std::string& units, bool enabled, uint16_t deviceType, uint16_t podId,
                                         double sampleRate);
// A copy of `base` with another pod channel and name.
rf_stream_config_t rf_stream_config_derive(const rf_stream_config_t& base, int32_t podChannel, const std::string& name);

// The four stream records of one transceiver, in stream order, under a name.
struct rf_pod_preset_t {
  std::string name;
  std::array<rf_stream_config_t, 4> configs;
};

rf_pod_preset_t rf_pod_preset_init(const std::string& name, const rf_stream_config_t& stream1,
                                   const rf_stream_config_t& stream2, const rf_stream_config_t& stream3,
                                   const rf_stream_config_t& stream4);

// ---- channel presets
const rf_stream_config_t& rf_channel_idle();      // "Unused", 12 bits
const rf_stream_config_t& rf_channel_bio();       // "BIO", nA
const rf_stream_config_t& rf_channel_eeg1();      // "EEG1", uV, 200 Hz
const rf_stream_config_t& rf_channel_emg1();      // "EMG", uV, 200 Hz
const rf_stream_config_t& rf_channel_eeg2();      // "EEG2", uV, 200 Hz
const rf_stream_config_t& rf_channel_emg2();      // "EMG", uV, 200 Hz
const rf_stream_config_t& rf_channel_bio_5461();  // "BIO", 24 bits over +/-1.125 V
const rf_stream_config_t& rf_channel_bio_5462();  // "BIO", 24 bits over 0-2.5 V
// "UNUSED": a new receiver's streams and streams of pods it does not know.
// Its gain is 1, so that its scaling stays finite whatever reaches it.
const rf_stream_config_t& rf_channel_default();

// The numbered presets: n = 1-4, pod channel n - 1; any other n gives the first.
const rf_stream_config_t& rf_channel_bio_n(int n);     // "BIO n"
const rf_stream_config_t& rf_channel_eeg_sl_n(int n);  // "EEG n"
const rf_stream_config_t& rf_channel_eeg_se_n(int n);  // "EEG n"

// The ten RF pod stream presets a 5311 or 5466 pod is configured with; rows
// 0 and 2, and 4 and 6, bear the same name: choose them by index.
constexpr int kRfPodPresetCount = 10;
const std::array<rf_pod_preset_t, kRfPodPresetCount>& rf_pod_presets();
