// The fixed tables of the RF devices: channel presets and pod presets, the
// RF channel lists, the pod types' names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devices/rf/RfChannelTables.h"
#include "devices/rf/RfPodTypes.h"
#include "devices/rf/RfStreamConfig.h"

namespace {

TEST(RfStreamConfig, ChannelPresets) {
  const rf_stream_config_t& eeg1 = rf_channel_eeg1();
  // 4096 levels is 12 bits and 16777216 is 24 bits. voltsPerCount is the step divided by the
  // preset's divisor, for example 2.47 / 4096 / 0.0026.
  EXPECT_EQ(eeg1.analog.levels, 4096u);
  EXPECT_DOUBLE_EQ(eeg1.analog.step, 2.47 / 4096);
  EXPECT_DOUBLE_EQ(eeg1.analog.voltsPerCount, 2.47 / 4096 / 0.0026);
  EXPECT_EQ(eeg1.sample_rate, 200.0);
  EXPECT_EQ(eeg1.units, "uV");
  EXPECT_EQ(rf_channel_bio_5462().analog.levels, 16777216u);
  EXPECT_DOUBLE_EQ(rf_channel_bio_5462().analog.voltsPerCount, 2.5 / 16777216 / 0.00499);
  EXPECT_DOUBLE_EQ(rf_channel_bio_5461().analog.voltsPerCount, 2.25 / 16777216 / 0.02495);
  EXPECT_EQ(rf_channel_emg2().data_type, kRfDataTypeEMG);
  EXPECT_EQ(rf_channel_idle().name, "Unused");
  // The default of a stream no pod feeds stays finite.
  const rf_stream_config_t& unused = rf_channel_default();
  EXPECT_EQ(unused.name, "UNUSED");
  EXPECT_EQ(unused.units, "X");
  EXPECT_EQ(unused.data_type, kRfDataTypeUnused);
  EXPECT_EQ(unused.analog.GetBits(), 8);
  EXPECT_TRUE(std::isfinite(unused.analog.voltsPerCount));
  // Records from scratch and from the maker function.
  EXPECT_EQ(rf_stream_config_init().pod_channel, -1);
  EXPECT_EQ(rf_stream_config_init().name, "Channel");
  EXPECT_EQ(rf_stream_config_init().analog.GetBits(), 16);
  EXPECT_EQ(unused.pod_channel, 0);
  EXPECT_EQ(rf_channel_bio_n(2).name, "BIO 2");
  EXPECT_EQ(rf_channel_bio_n(2).pod_channel, 1);
  EXPECT_EQ(rf_channel_eeg_se_n(4).name, "EEG 4");
  EXPECT_EQ(rf_channel_eeg_sl_n(4).pod_channel, 3);
}

TEST(RfStreamConfig, PodPresets) {
  const auto& presets = rf_pod_presets();
  const char* names[] = {"EEGx3 SL",         "EEGx2 EMG BIO SL", "EEGx3 SL",       "EEGx2 BIOx2 SL", "EEGx3 SE",
                         "EEGx2 EMG BIO SE", "EEGx3 SE",         "EEGx2 BIOx2 SE", "EEGx2 EMG SL",   "EEGx2 EMG SE"};
  // Row names repeat: rows 0 and 2 share "EEGx3 SL", and rows 4 and 6 share "EEGx3 SE".
  for (int i = 0; i < kRfPodPresetCount; ++i) EXPECT_EQ(presets[static_cast<size_t>(i)].name, names[i]);
  // Rows 0 and 2 share their name and differ in the fourth stream.
  EXPECT_EQ(presets[0].configs[3].data_type, kRfDataTypeUnused);
  EXPECT_EQ(presets[2].configs[3].name, "BIO");
  EXPECT_EQ(presets[3].configs[2].name, "BIO 1");
  EXPECT_EQ(presets[5].configs[2].name, "EMG");
  EXPECT_EQ(presets[1].configs[0].name, "EEG 1");
  // Copies keep the derived values exactly, without recalculating them.
  rf_pod_preset_t copy = presets[7];
  copy.configs[0].analog.gain = 99;
  rf_pod_preset_t again = copy;
  EXPECT_EQ(again.configs[0].analog.voltsPerCount, presets[7].configs[0].analog.voltsPerCount);
  EXPECT_EQ(again.configs[0].analog.gain, 99);
}

// The NA list has 92 entries in two halves of 46. Indexes 0 to 45 send channel = index with code
// 0; indexes 46 to 91 send index - 46 with code 8, for example 91 giving 45/8 at 926.25 MHz. The
// labels step by 0.25 MHz from 903.5. EU has 8 entries with code 16. An invalid index or band
// returns false, leaves the outputs at 99 and is labelled "0 Mhz".
TEST(RfChannelTables, ListIndexesAndWhatIsSent) {
  struct Row {
    uint8_t band;
    int index;
    bool valid;
    uint8_t channel, code;
    const char* label;
  } rows[] = {
      {kRfBandNA, 0, true, 0, 0, "903.5 Mhz"},
      {kRfBandNA, 1, true, 1, 0, "903.75 Mhz"},
      {kRfBandNA, 2, true, 2, 0, "904 Mhz"},
      {kRfBandNA, 45, true, 45, 0, "914.75 Mhz"},
      {kRfBandNA, 46, true, 0, 8, "915 Mhz"},
      {kRfBandNA, 91, true, 45, 8, "926.25 Mhz"},
      {kRfBandNA, 92, false, 0, 0, "0 Mhz"},
      {kRfBandNA, -1, false, 0, 0, "0 Mhz"},
      {kRfBandEU, 0, true, 0, 16, "868.1 Mhz"},
      {kRfBandEU, 6, true, 6, 16, "869.3 Mhz"},
      {kRfBandEU, 7, true, 7, 16, "869.7 Mhz"},
      {kRfBandEU, 8, false, 0, 0, "0 Mhz"},
      {3, 0, false, 0, 0, "0 Mhz"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.band) + "/" + std::to_string(row.index));
    uint8_t channel = 99, code = 99;
    EXPECT_EQ(RfChannelToWire(row.band, row.index, &channel, &code), row.valid);
    if (row.valid) {
      EXPECT_EQ(channel, row.channel);
      EXPECT_EQ(code, row.code);
      int back = -1;
      ASSERT_NE(RfFindWireChannel(code, channel, &back), nullptr);
      EXPECT_EQ(back, row.index);
    } else {
      EXPECT_EQ(channel, 99);
    }
    EXPECT_EQ(RfChannelLabel(row.band, row.index), row.label);
  }
  // Arguments are (code, channel): code 0 has no channel 46, EU's code 16 ends at channel 7, and
  // code 4 is no band.
  EXPECT_EQ(RfFindWireChannel(0, 46), nullptr);
  EXPECT_EQ(RfFindWireChannel(16, 8), nullptr);
  EXPECT_EQ(RfFindWireChannel(4, 2), nullptr);
  EXPECT_EQ(RfChannelListSize(kRfBandNA), 92);
  EXPECT_EQ(RfChannelListSize(kRfBandEU), 8);
  // Receiver type 25 selects the EU list; type 17, the fixture's default receiver, selects NA.
  EXPECT_EQ(RfBandOfReceiverType(25), kRfBandEU);
  EXPECT_EQ(RfBandOfReceiverType(17), kRfBandNA);
}

// Worked for the first NA row: 9/8 × 12.8 = 14.4 and 75 × 120 + 35 = 9035, so 9035 / 144 × 14.4 =
// 903.5. b3 is the whole MHz minus 768, here 135. For the last EU row: 5798 / 96 × 14.4 = 869.7,
// and b3 = 101.
TEST(RfChannelTables, EveryEntryFollowsTheSynthesiserRelation) {
  auto check = [](const rf_channel_t& c) {
    SCOPED_TRACE(c.label);
    const double mhz = std::stod(c.label);
    ASSERT_GT(c.label.size(), 4u);
    EXPECT_EQ(c.label.substr(c.label.size() - 4), " Mhz");
    const std::string number = c.label.substr(0, c.label.size() - 4);
    // Decimal labels carry no trailing zero, so "903.5", not "903.50"; whole numbers such as "904"
    // have no point at all.
    if (number.find('.') != std::string::npos) {
      EXPECT_NE(number.back(), '0');
    }
    EXPECT_EQ(c.b3, static_cast<int>(mhz) - 768);
    const double synthesised = 9.0 / 8.0 * 12.8 * (75.0 * (c.b0 + 1) + c.b2) / (c.b1 + 1);
    EXPECT_NEAR(synthesised, mhz, 0.05);
  };
  for (const auto& c : rf_channels_na_low()) check(c);
  for (const auto& c : rf_channels_na_high()) check(c);
  for (const auto& c : rf_channels_eu()) check(c);
  // Rows whose bytes are fixed.
  const rf_channel_t& first = rf_channels_na_low()[0];
  EXPECT_EQ((std::array<int, 4>{first.b0, first.b1, first.b2, first.b3}), (std::array<int, 4>{119, 143, 35, 135}));
  const rf_channel_t& last = rf_channels_eu()[7];
  EXPECT_EQ((std::array<int, 4>{last.b0, last.b1, last.b2, last.b3}), (std::array<int, 4>{76, 95, 23, 101}));
  EXPECT_EQ(rf_channels_na_high()[5].label, "916.25 Mhz");
  for (const auto& c : rf_channels_eu()) EXPECT_NE(c.label, "869.5 Mhz");
}

TEST(RfPodTypes, NamesByDeviceType) {
  struct Row {
    uint16_t type;
    const char* model;
    const char* name;
  } rows[] = {{19, "5462", "5462 NA x1"}, {22, "5462", "5462 EU x2"}, {23, "5311", "5311 NA"}, {24, "5311", "5311 EU"},
              {25, "???", "Unknown"},     {26, "5461", "5461 NA"},    {27, "5461", "5461 EU"}, {28, "5466", "5466 NA"},
              {29, "5466", "5466 EU"},    {0, "???", "Unknown"},      {17, "???", "Unknown"},  {30, "???", "Unknown"}};
  for (const Row& row : rows) {
    EXPECT_EQ(RfPodModelText(row.type), row.model) << row.type;
    EXPECT_EQ(RfPodTypeName(row.type), row.name) << row.type;
  }
  EXPECT_EQ(RfDataTypeName(0), "Unknown");
  EXPECT_EQ(RfDataTypeName(8), "EMG");
  EXPECT_EQ(RfDataTypeName(12), "MJPG");
  // Data type 13 has an empty name, while 14 falls back to "Unknown".
  EXPECT_EQ(RfDataTypeName(13), "");
  EXPECT_EQ(RfDataTypeName(14), "Unknown");
}

}  // namespace

#include "devices/rf/RfSignalHistory.h"

namespace {

// The gauge here is the largest value minus 64, clamped to 0 to 64: 90 gives 26, 60 gives 0 and
// 200 gives 64. The grade goes from 0 for strong to 2 for weak. gradeChanged is true only when the
// grade differs from the last one shown.
TEST(RfSignalHistory, LargestOfTheLastFiveGradesTheBar) {
  RfSignalHistory history;
  RfSignalHistory::Shown shown = history.Add(0);
  EXPECT_EQ(shown.grade, 2);
  EXPECT_TRUE(shown.gradeChanged);  // from the starting green
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(history.Add(0).gradeChanged);
  shown = history.Add(90);
  EXPECT_EQ(shown.maximum, 90);
  EXPECT_EQ(shown.gauge, 26);
  EXPECT_EQ(shown.grade, 0);
  EXPECT_TRUE(shown.gradeChanged);

  RfSignalHistory steady;
  for (int i = 0; i < 5; ++i) shown = steady.Add(80);
  EXPECT_EQ(shown.grade, 1);
  EXPECT_EQ(shown.gauge, 16);
  EXPECT_FALSE(shown.gradeChanged);
  shown = steady.Add(86);
  EXPECT_EQ(shown.grade, 0);                                            // green at once
  // With 86 then four 80s, the 86 is still the largest of five. The fifth 80 pushes it out, so the
  // grade falls back to 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(steady.Add(80).grade, 0) << i;  // the 86 is still among the five
  shown = steady.Add(80);
  EXPECT_EQ(shown.grade, 1);
  EXPECT_TRUE(shown.gradeChanged);

  RfSignalHistory weak;
  for (int i = 0; i < 5; ++i) shown = weak.Add(60);
  EXPECT_EQ(shown.grade, 2);
  EXPECT_EQ(shown.gauge, 0);
  EXPECT_EQ(weak.Add(200).gauge, 64);
  EXPECT_EQ(RfSignalHistory::GaugeOf(128), 64);
  EXPECT_EQ(RfSignalHistory::GaugeOf(64), 0);
}

}  // namespace
