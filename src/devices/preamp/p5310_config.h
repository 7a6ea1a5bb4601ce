// The preamplifier's channel and configuration records, their fixed tables
// (default channel, channel presets, preset configurations and the table that
// picks one from the head-stage's identification reading) and the option
// texts of three channel fields.
//
// The records are plain values: copying one copies every field, texts
// included, and shares nothing with the source. The device, its settings
// panel, its channel panels and its dialogs each hold their own copy.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// One input channel of the preamplifier.
struct p5310_channel_t {
  std::string name;           // applied to the channel's stream as its name
  std::string unit;           // applied to the stream as its units text
  uint8_t dc_type = 1;        // index into p5310_dc_type_names
  uint8_t high_pass = 0;      // index into p5310_high_pass_names; 3 ("none") is the DC gain
  float low_pass = 100.0f;    // corner in Hz, sent in hundredths
  uint8_t pga_gain = 0;       // index of the programmable gain
  float preamp_gain = 50.0f;  // multiplier of the stream's gain; never sent
  float extra1 = 1.0f;        // kept and copied; nothing reads them
  float extra2 = 0.0f;
  float extra3 = 10.0f;
  uint16_t desired_sample_rate = 4;      // index into p5310_desired_rate_names
  uint8_t stream_flag = 1;               // kept and copied
  float bias = 0.6f;                     // volts, -2.048 to 2.048
  int32_t type = 1;                      // stream type code: 1 EEG, 2 BIO, 3 Temperature, 5 Unused, 8 EMG
  float preamp_offset = 0.0f;            // subtracted from every value of the stream
  std::array<int16_t, 4> zero_offset{};  // A/D reading of a zeroed input per high-pass index

  bool operator==(const p5310_channel_t&) const = default;
};

// One configuration of the unit: a name, the system sample rate in Hz and
// four channels, channel 0 first.
struct p5310_config_t {
  static constexpr int kChannels = 4;
  std::string name = "Config";
  uint16_t sample_rate = 500;
  std::array<p5310_channel_t, kChannels> channels;

  bool operator==(const p5310_config_t&) const = default;
};

// Stream type codes of the channel records.
constexpr int32_t kP5310TypeEEG = 1;
constexpr int32_t kP5310TypeBIO = 2;
constexpr int32_t kP5310TypeTemperature = 3;
constexpr int32_t kP5310TypeUnused = 5;
constexpr int32_t kP5310TypeEMG = 8;

// Option texts, indexed by the field's value.
inline constexpr std::array<const char*, 4> p5310_high_pass_names = {"0.5", "1.0", "10.0", "none"};
inline constexpr std::array<const char*, 2> p5310_dc_type_names = {"BIAS", "AGND"};
inline constexpr std::array<const char*, 5> p5310_desired_rate_names = {"1 Hz", "5 Hz", "25 Hz", "125 Hz", "System"};
// The system sample rates the unit is offered, in Hz.
inline constexpr std::array<uint16_t, 5> p5310_sample_rates = {125, 250, 500, 1000, 2000};
// The gain of each index of the programmable gain amplifier.
inline constexpr std::array<int, 8> p5310_pga_gains = {1, 2, 4, 5, 8, 10, 16, 20};

// A channel record from its values, with all four zero offsets 0.
p5310_channel_t p5310_channel_init(const std::string& name, const std::string& unit, uint8_t dc_type, uint8_t high_pass,
                                   float low_pass, uint8_t pga_gain, float preamp_gain, float extra1, float extra2,
                                   float extra3, uint16_t desired_sample_rate, uint8_t stream_flag, float bias,
                                   int32_t type, float preamp_offset);
// "Default", "uV", AGND, high pass 0.5, low pass 100 Hz, preamp gain 50,
// rate "System", bias 0.6 V, EEG: what a record built without values holds.
const p5310_channel_t& p5310_default_channel();
// A copy under another name.
p5310_channel_t p5310_channel_copy_named(const p5310_channel_t& channel, const std::string& name);
// A configuration of copies of the four records.
p5310_config_t p5310_config_init(const std::string& name, uint16_t sample_rate, const p5310_channel_t& c0,
                                 const p5310_channel_t& c1, const p5310_channel_t& c2, const p5310_channel_t& c3);

// The channel presets the channel panels offer as a channel's type: "EEG",
// "EMG", "BIO" and "Unused", in that order.
std::span<const p5310_channel_t> p5310_channel_type_presets();

// The 17 preset configurations, "Fault" (0) to "Reserved" (16), in the order
// the settings panel lists them.
std::span<const p5310_config_t> p5310_config_presets();
constexpr int kP5310FaultPreset = 0;
constexpr int kP5310ReservedPreset = 16;

// One row of the identification table: a reading v selects the preset when
// low < v < high (both bounds excluded).
struct p5310_id_range_t {
  uint16_t low;
  uint16_t high;
  uint16_t preset;
};
std::span<const p5310_id_range_t> p5310_id_ranges();

// The index of the preset the reading selects: the first row whose bounds
// enclose it, or "Reserved" when none does.
int p5310_config_lookup_index(uint16_t identification);
// A copy of that preset.
p5310_config_t p5310_config_lookup(uint16_t identification);

// The two further configurations that are neither listed nor looked up:
// "BIO EEG EMG EEG" and "BIO EEG EMG Temp".
std::span<const p5310_config_t> p5310_unlisted_configs();
