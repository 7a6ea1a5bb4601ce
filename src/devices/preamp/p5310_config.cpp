/*
 * Builds the preamplifier's fixed channel and configuration tables and maps a head-stage
 * identification reading to one preset configuration. Each table is made once, on first use, in a
 * function-local static. Channels() makes the shared set of channel records through Preset. The
 * type presets, the listed configurations and the unlisted ones all copy from that set, so
 * changing one record there reaches every table that uses it. The lookup walks the range table and
 * indexes the listed configurations by the preset number it finds. Their order must therefore
 * match the range rows and the Fault and Reserved constants.
 */
#include "devices/preamp/p5310_config.h"

#include <vector>

namespace {

// The channel presets built from values. Every one has extra1 1.0, extra2
// 0.0, stream_flag 1 and preamp_offset 0.0. Three of them are named "BIO".
struct ChannelPresets {
  // Records used as they stand or as templates for the renamed copies in the next two rows.
  p5310_channel_t eeg, eegSE, emg, emgSE, bioA, bioB, bioC, test, unused, temp;
  p5310_channel_t eeg1, eeg2, eeg3, eeg4, eeg1SE, eeg2SE, eeg3SE, eeg4SE;
  // b1-b4 are copies of bioB and a1-a4 of bioA, so both sets are named "BIO 1" to "BIO 4" and
  // differ only in the values they copied.
  p5310_channel_t b1, b2, b3, b4, a1, a2, a3, a4;
};

// Fixes the programmable gain index at 1, which is gain 2 in p5310_pga_gains, unlike the default
// channel's 0. The caller gives the other ten values in p5310_channel_init's order, with the fixed
// ones skipped.
p5310_channel_t Preset(const char* name, const char* unit, uint8_t dcType, uint8_t highPass, float lowPass,
                       float preampGain, float extra3, uint16_t rate, float bias, int32_t type) {
  return p5310_channel_init(name, unit, dcType, highPass, lowPass, 1, preampGain, 1.0f, 0.0f, extra3, rate, 1, bias,
                            type, 0.0f);
}

const ChannelPresets& Channels() {
  // Built on the first call only; function-local static initialization makes a concurrent first
  // call wait rather than build twice.
  static const ChannelPresets presets = [] {
    ChannelPresets p;
    // In the option-text tables, dcType 0 is "BIAS", highPass 0 is "0.5" and rate 4 is "System".
    p.eeg = Preset("EEG", "uV", 0, 0, 40.0f, 100.0f, 10.0f, 4, 0.0f, kP5310TypeEEG);
    p.eegSE = Preset("EEG SE", "uV", 0, 1, 40.0f, 10.0f, 10.0f, 4, 0.0f, kP5310TypeEEG);
    p.emg = Preset("EMG", "uV", 0, 2, 100.0f, 100.0f, 10.0f, 4, 0.0f, kP5310TypeEMG);
    p.emgSE = Preset("EMG SE", "uV", 0, 2, 100.0f, 10.0f, 10.0f, 4, 0.0f, kP5310TypeEMG);
    p.bioA = Preset("BIO", "nA", 0, 3, 10.5f, 10000.0f, 120.0f, 0, 0.6f, kP5310TypeBIO);
    // bioB differs from bioA only in dcType 1 ("AGND") and gain 14940; bioC also takes rate 4
    // ("System") and gain 4.99.
    p.bioB = Preset("BIO", "nA", 1, 3, 10.5f, 14940.0f, 120.0f, 0, 0.6f, kP5310TypeBIO);
    p.bioC = Preset("BIO", "nA", 1, 3, 10.5f, 4.99f, 120.0f, 4, 0.6f, kP5310TypeBIO);
    p.test = Preset("Test", "V", 0, 0, 40.0f, 1.0f, 10.0f, 4, 0.0f, kP5310TypeEEG);
    p.unused = Preset("Unused", "", 1, 3, 100.0f, 1.0f, 1.0f, 4, 0.6f, kP5310TypeUnused);
    p.temp = Preset("Temp", "C", 1, 3, 10.5f, 1.0f, 120.0f, 0, 0.6f, kP5310TypeTemperature);
    p.eeg1 = p5310_channel_copy_named(p.eeg, "EEG 1");
    p.eeg2 = p5310_channel_copy_named(p.eeg, "EEG 2");
    p.eeg3 = p5310_channel_copy_named(p.eeg, "EEG 3");
    p.eeg4 = p5310_channel_copy_named(p.eeg, "EEG 4");
    p.eeg1SE = p5310_channel_copy_named(p.eegSE, "EEG 1 SE");
    p.eeg2SE = p5310_channel_copy_named(p.eegSE, "EEG 2 SE");
    p.eeg3SE = p5310_channel_copy_named(p.eegSE, "EEG 3 SE");
    p.eeg4SE = p5310_channel_copy_named(p.eegSE, "EEG 4 SE");
    p.b1 = p5310_channel_copy_named(p.bioB, "BIO 1");
    p.b2 = p5310_channel_copy_named(p.bioB, "BIO 2");
    p.b3 = p5310_channel_copy_named(p.bioB, "BIO 3");
    p.b4 = p5310_channel_copy_named(p.bioB, "BIO 4");
    p.a1 = p5310_channel_copy_named(p.bioA, "BIO 1");
    p.a2 = p5310_channel_copy_named(p.bioA, "BIO 2");
    p.a3 = p5310_channel_copy_named(p.bioA, "BIO 3");
    p.a4 = p5310_channel_copy_named(p.bioA, "BIO 4");
    return p;
  }();
  return presets;
}

}  // namespace

p5310_channel_t p5310_channel_init(const std::string& name, const std::string& unit, uint8_t dc_type, uint8_t high_pass,
                                   float low_pass, uint8_t pga_gain, float preamp_gain, float extra1, float extra2,
                                   float extra3, uint16_t desired_sample_rate, uint8_t stream_flag, float bias,
                                   int32_t type, float preamp_offset) {
  p5310_channel_t c;
  c.name = name;
  c.unit = unit;
  c.dc_type = dc_type;
  c.high_pass = high_pass;
  c.low_pass = low_pass;
  c.pga_gain = pga_gain;
  c.preamp_gain = preamp_gain;
  c.extra1 = extra1;
  c.extra2 = extra2;
  c.extra3 = extra3;
  c.desired_sample_rate = desired_sample_rate;
  c.stream_flag = stream_flag;
  c.bias = bias;
  c.type = type;
  c.preamp_offset = preamp_offset;
  c.zero_offset = {};
  return c;
}

const p5310_channel_t& p5310_default_channel() {
  static const p5310_channel_t channel =
      p5310_channel_init("Default", "uV", 1, 0, 100.0f, 0, 50.0f, 1.0f, 0.0f, 10.0f, 4, 1, 0.6f, kP5310TypeEEG, 0.0f);
  return channel;
}

p5310_channel_t p5310_channel_copy_named(const p5310_channel_t& channel, const std::string& name) {
  p5310_channel_t copy = channel;
  copy.name = name;
  return copy;
}

p5310_config_t p5310_config_init(const std::string& name, uint16_t sample_rate, const p5310_channel_t& c0,
                                 const p5310_channel_t& c1, const p5310_channel_t& c2, const p5310_channel_t& c3) {
  p5310_config_t config;
  config.name = name;
  config.sample_rate = sample_rate;
  config.channels = {c0, c1, c2, c3};
  return config;
}

std::span<const p5310_channel_t> p5310_channel_type_presets() {
  static const std::vector<p5310_channel_t> presets = [] {
    const ChannelPresets& p = Channels();
    return std::vector<p5310_channel_t>{p.eeg, p.emg, p.bioA, p.unused};
  }();
  return presets;
}

std::span<const p5310_config_t> p5310_config_presets() {
  static const std::vector<p5310_config_t> presets = [] {
    const ChannelPresets& p = Channels();
    const p5310_channel_t& d = p5310_default_channel();
    // Each entry's position is the preset number the identification table returns, so reordering
    // or removing entries means changing p5310_id_ranges and the Fault and Reserved constants too.
    // Within an entry channel 0 comes first: "EEG x4" puts "EEG 4" on channel 0 and "EEG 1" on
    // channel 1.
    return std::vector<p5310_config_t>{
        p5310_config_init("Fault", 500, d, d, d, d),
        p5310_config_init("EEG x3 BIO", 1000, p.bioA, p.eeg1, p.eeg3, p.eeg2),
        p5310_config_init("EEG x4 RAT SE", 2000, p.eeg4SE, p.eeg1SE, p.eeg3SE, p.eeg2SE),
        p5310_config_init("EEG x1", 1000, p.eeg1, p.unused, p.unused, p.unused),
        p5310_config_init("BIOx2", 1000, p.a1, p.a2, p.unused, p.unused),
        p5310_config_init("EEG x4", 1000, p.eeg4, p.eeg1, p.eeg3, p.eeg2),
        p5310_config_init("BIO x2 EEG EMG", 1000, p.a1, p.eeg, p.emg, p.a2),
        p5310_config_init("BIO x1", 1000, p.bioB, p.unused, p.unused, p.unused),
        p5310_config_init("EEG x3 BIO x2", 1000, p.a1, p.eeg1, p.eeg2, p.emg),
        p5310_config_init("BIO EEGx2 EMG", 1000, p.bioA, p.eeg1, p.emg, p.eeg2),
        p5310_config_init("BIO EEGx2 EMG Rat SE", 1000, p.bioA, p.eeg1SE, p.emgSE, p.eeg2SE),
        p5310_config_init("BIO x4", 1000, p.b1, p.b2, p.b3, p.b4),
        p5310_config_init("BIO x4 Rat", 1000, p.a1, p.a2, p.a3, p.a4),
        p5310_config_init("Test", 2000, p.test, p.test, p.test, p.test),
        p5310_config_init("EEG x3 BIO Rat", 1000, p.bioA, p.eeg1SE, p.eeg3SE, p.eeg2SE),
        p5310_config_init("EEG x3 EMG SE", 1000, p.eeg3SE, p.eeg1SE, p.emgSE, p.eeg2SE),
        p5310_config_init("Reserved", 500, d, d, d, d),
    };
  }();
  return presets;
}

std::span<const p5310_config_t> p5310_unlisted_configs() {
  static const std::vector<p5310_config_t> configs = [] {
    const ChannelPresets& p = Channels();
    return std::vector<p5310_config_t>{
        p5310_config_init("BIO EEG EMG EEG", 1000, p.bioC, p.eeg1, p.emg, p.eeg2),
        p5310_config_init("BIO EEG EMG Temp", 1000, p.bioA, p.eeg, p.emg, p.temp),
    };
  }();
  return configs;
}

std::span<const p5310_id_range_t> p5310_id_ranges() {
  // Bounds are exclusive, so a reading on a bound matches no row. For example, 24 fails both 24 <
  // 23 and 24 < 71 and gets Reserved, as does every reading from 862 to 913 and the reading 0.
  static constexpr p5310_id_range_t ranges[] = {
      {0, 23, 0},     {24, 71, 1},    {72, 112, 2},   {113, 175, 3},  {176, 235, 4},   {236, 295, 5},
      {296, 360, 6},  {361, 423, 7},  {424, 486, 8},  {487, 535, 9},  {536, 600, 10},  {601, 682, 11},
      {683, 744, 12}, {745, 800, 13}, {801, 862, 14}, {913, 953, 15}, {954, 1024, 16},
  };
  return ranges;
}

int p5310_config_lookup_index(uint16_t identification) {
  // The first match wins; a reading of 100 passes 72 < 100 < 112 and gives preset 2, "EEG x4 RAT
  // SE".
  for (const p5310_id_range_t& row : p5310_id_ranges())
    if (row.low < identification && identification < row.high) return row.preset;
  return kP5310ReservedPreset;
}

p5310_config_t p5310_config_lookup(uint16_t identification) {
  // The index is always 0 to 16, since every row's preset and the fallback lie in that range; the
  // element is returned as a copy.
  return p5310_config_presets()[static_cast<size_t>(p5310_config_lookup_index(identification))];
}
