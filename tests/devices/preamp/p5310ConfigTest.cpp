// The preamplifier's records, presets and the identification lookup.
#include <gtest/gtest.h>

#include "devices/preamp/p5310_config.h"

namespace {

// Each case pairs a raw identification reading with the preset name the lookup must give. As the
// test's name says, a reading equal to a range bound matches no range. Such readings, and readings
// outside every range, all give "Reserved".
TEST(p5310ConfigTest, LookupExcludesBothBoundsAndFallsBackToReserved) {
  struct Case {
    uint16_t reading;
    const char* preset;
  };
  for (Case c : {Case{10, "Fault"}, Case{25, "EEG x3 BIO"}, Case{250, "EEG x4"}, Case{23, "Reserved"},
                 Case{24, "Reserved"}, Case{900, "Reserved"}, Case{1000, "Reserved"}, Case{1024, "Reserved"},
                 Case{0, "Reserved"}, Case{112, "Reserved"}, Case{800, "Reserved"}, Case{801, "Reserved"},
                 Case{802, "EEG x3 BIO Rat"}, Case{930, "EEG x3 EMG SE"}, Case{65535, "Reserved"}}) {
    EXPECT_EQ(p5310_config_lookup(c.reading).name, c.preset) << c.reading;
  }
  // Every row names the preset at its own index.
  ASSERT_EQ(p5310_config_presets().size(), 17u);
  // The bounds are excluded, so low + 1 is the first reading inside a row. The index looked up for
  // it must therefore be the row's own preset index.
  for (const p5310_id_range_t& row : p5310_id_ranges())
    EXPECT_EQ(p5310_config_lookup_index(static_cast<uint16_t>(row.low + 1)), row.preset) << row.low;
}

TEST(p5310ConfigTest, PresetsCarryTheirChannels) {
  // Reading 250 selects "EEG x4". Its four channels come in the order 4, 1, 3, 2, not in numeric
  // order.
  const p5310_config_t eegx4 = p5310_config_lookup(250);
  EXPECT_EQ(eegx4.sample_rate, 1000);
  const char* names[] = {"EEG 4", "EEG 1", "EEG 3", "EEG 2"};
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(eegx4.channels[c].name, names[c]);
    EXPECT_EQ(eegx4.channels[c].pga_gain, 1);  // copied from "EEG" with the rest
    EXPECT_EQ(eegx4.channels[c].preamp_gain, 100.0f);
    EXPECT_EQ(eegx4.channels[c].type, kP5310TypeEEG);
  }
  const p5310_config_t bio = p5310_config_presets()[7];  // "BIO x1": the "BIO" of dc type 1
  EXPECT_EQ(bio.channels[0].name, "BIO");
  EXPECT_EQ(bio.channels[0].dc_type, 1);
  EXPECT_EQ(bio.channels[0].preamp_gain, 14940.0f);
  EXPECT_EQ(bio.channels[1].name, "Unused");
  EXPECT_EQ(bio.channels[1].unit, "");
  EXPECT_EQ(bio.channels[1].type, kP5310TypeUnused);

  const p5310_channel_t& d = p5310_default_channel();
  EXPECT_EQ(d.name, "Default");
  EXPECT_EQ(d.bias, 0.6f);
  EXPECT_EQ(d.desired_sample_rate, 4);
  EXPECT_EQ(p5310_config_t().channels[2], p5310_channel_t{});

  // The type preset "BIO" has dc type 0, while the "BIO x1" config's channel has dc type 1.
  ASSERT_EQ(p5310_channel_type_presets().size(), 4u);
  EXPECT_EQ(p5310_channel_type_presets()[2].name, "BIO");
  EXPECT_EQ(p5310_channel_type_presets()[2].dc_type, 0);
  EXPECT_EQ(p5310_unlisted_configs()[1].channels[3].name, "Temp");
}

TEST(p5310ConfigTest, RecordsAreValuesAndInitZeroesTheOffsets) {
  p5310_channel_t channel = p5310_channel_init("X", "nA", 0, 3, 10.5f, 2, 4.99f, 1, 0, 120, 0, 1, 0.6f, 2, 0.25f);
  EXPECT_EQ(channel.zero_offset, (std::array<int16_t, 4>{0, 0, 0, 0}));
  channel.zero_offset = {1, 2, 3, 4};
  p5310_config_t config = p5310_config_init("Mine", 250, channel, channel, channel, channel);
  // Copying a config copies each channel's name and offset array. Changing the copy must leave the
  // original's "X" and 1 in place.
  p5310_config_t copy = config;
  copy.channels[0].name = "changed";
  copy.channels[0].zero_offset[0] = 9;
  EXPECT_EQ(config.channels[0].name, "X");
  EXPECT_EQ(config.channels[0].zero_offset[0], 1);
  EXPECT_EQ(p5310_channel_copy_named(channel, "Y").preamp_offset, 0.25f);
}

}  // namespace
