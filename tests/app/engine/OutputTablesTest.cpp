// The decision tables of the outputs, the epoch checks and the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/engine/EngineDefaults.h"
#include "app/engine/EpochSettings.h"
#include "app/engine/MotorModes.h"
#include "app/engine/OutputTables.h"
#include "scoring/BandPreset.h"

namespace {

using Target = MotorOutputTarget;

// The second argument says an acquisition unit is present. With a deprivation unit, rule-trigger
// and PC-schedule send the decision to the unit whatever the pulses; user-set sends it nowhere.
// Without one, the TTL level carries it unless pulses are enabled.
TEST(MotorOutputTable, ModeUnitAndPulsesDecideWhereTheDecisionGoes) {
  struct Case {
    int mode;
    bool deprivation;
    bool pulses;
    Target expected;
  };
  const Case cases[] = {
      {kMotorModeRuleTrigger, true, false, Target::kDeprivationUnit},
      {kMotorModeRuleTrigger, true, true, Target::kDeprivationUnit},
      {kMotorModePcSchedule, true, false, Target::kDeprivationUnit},
      {kMotorModeUserSet, true, false, Target::kNothing},  // driven from the unit's panel
      {kMotorModeUserSet, true, true, Target::kNothing},
      {kMotorModeRuleTrigger, false, false, Target::kTtlLevel},
      {kMotorModePcSchedule, false, false, Target::kTtlLevel},
      {kMotorModeUserSet, false, false, Target::kTtlLevel},    // the dip switch's level
      {kMotorModeRuleTrigger, false, true, Target::kNothing},  // pulses own the line
      {kMotorModeUserSet, false, true, Target::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideMotorOutput(c.mode, true, c.deprivation, c.pulses), c.expected)
        << "mode " << c.mode << " unit " << c.deprivation << " pulses " << c.pulses;
  }
  // Without an acquisition unit there is no TTL line to drive.
  EXPECT_EQ(DecideMotorOutput(kMotorModeRuleTrigger, false, false, false), Target::kNothing);
}

// All eight combinations are run. A level comes back only when the output is enabled and the state
// changed. That level is the opposite of the idle level: 0 when idling high, 1 when idling low.
TEST(TtlPulseTable, EnabledIdlesHighAndChangeGiveTheActiveLevelOrNothing) {
  for (bool enabled : {false, true}) {
    for (bool idlesHigh : {false, true}) {
      for (bool changed : {false, true}) {
        const std::optional<uint8_t> level = DecideTtlPulse(enabled, idlesHigh, changed);
        if (enabled && changed) {
          ASSERT_TRUE(level.has_value());
          EXPECT_EQ(*level, idlesHigh ? 0 : 1);
          EXPECT_NE(*level, TtlIdleLevel(idlesHigh));
        } else {
          EXPECT_FALSE(level.has_value()) << enabled << idlesHigh << changed;
        }
      }
    }
  }
}

TEST(EpochSettings, LengthWithinOneHourAndAtLeastOneSample) {
  struct Case {
    double length;
    double rate;
    bool ok;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An epoch length is accepted from 1 s to 3600 s, and it must give at least one sample. So 0.5 s
  // is refused even at 400 Hz (200 samples), and 1 s at 0.5 Hz is refused (half a sample). NaN in
  // either field and a zero rate are refused too.
  const Case cases[] = {
      {10.0, 400.0, true},   {1.0, 400.0, true},  {3600.0, 2000.0, true}, {2.5, 400.0, true},    {0.0, 400.0, false},
      {-10.0, 400.0, false}, {0.5, 400.0, false}, {3600.5, 400.0, false}, {1e300, 400.0, false}, {nan, 400.0, false},
      {10.0, 0.0, false},    {10.0, nan, false},  {1.0, 0.5, false},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(ValidateEpochSettings(c.length, c.rate, &message), c.ok) << c.length << " s at " << c.rate << " Hz";
    // A message is written exactly when the settings are refused.
    EXPECT_EQ(message.empty(), c.ok) << message;
  }
  EXPECT_EQ(SamplesPerEpoch(400.0, 10.0), 4000);
  // Samples per epoch is rate times length: 400 × 10 = 4000 and 10 × 0.7 = 7.
  EXPECT_EQ(SamplesPerEpoch(10.0, 0.7), 7);
}

TEST(EngineDefaults, WakeOffHoldFollowsTheEpochLength) {
  // The hold is epochs times epoch length: 6 × 10 = 60 and 6 × 2 = 12.
  EXPECT_EQ(WakeOffHoldSeconds(6, 10.0), 60);
  EXPECT_EQ(WakeOffHoldSeconds(6, 2.0), 12);
  EXPECT_EQ(WakeOffHoldSeconds(100, 3600.0), 360000);
  // Zero epochs falls back to a single epoch, 10 s here.
  EXPECT_EQ(WakeOffHoldSeconds(0, 10.0), 10);  // one epoch, never a hold that cannot switch on
}

TEST(EngineDefaults, RuleSetStartsWithNoSignalTwoDeltaRulesAndAMinuteOfHold) {
  ScoreRuleSet rules;
  ApplyDefaultRules(rules);
  EXPECT_TRUE(rules.IsEnabled());
  EXPECT_FALSE(rules.IsUsingSchedule());
  EXPECT_EQ(rules.GetDefaultScore(), kScoreWake);
  EXPECT_EQ(rules.GetHoldTime().GetSeconds(), 60);
  // Every condition as the window's defaults give it: channel, band, thresholds, preset.
  struct Condition {
    uint16_t channel;
    float low, high, lowThreshold, highThreshold;
    int preset;
  };
  struct Rule {
    const ScoreRule* rule;
    const char* name;
    ScoreCode score;
    std::vector<Condition> conditions;
  };
  // The count covers only the list. "No Signal" is held apart as the first rule and is checked
  // separately below.
  ASSERT_EQ(rules.GetRules().GetCount(), 2u);
  // "No Signal" watches channels 2, 0 and 1 over 0–10000 with a 0–1 threshold. Each delta rule
  // pairs its EEG channel's 0.5–4 delta band (threshold 0–25) with channel 2's 50–150 band.
  const Rule expected[] = {
      {&rules.GetFirstRule(),
       "No Signal",
       kNoSignalScore,
       {{2, 0, 10000, 0, 1, kBandUser}, {0, 0, 10000, 0, 1, kBandUser}, {1, 0, 10000, 0, 1, kBandUser}}},
      {rules.GetRules().Get(0), "EEG1 Delta", kScoreSleep, {{0, 0.5f, 4, 0, 25, kBandDelta}, {2, 50, 150, 0, 25, kBandUser}}},
      {rules.GetRules().Get(1), "EEG2 Delta", kScoreSleep, {{1, 0.5f, 4, 0, 25, kBandDelta}, {2, 50, 150, 0, 25, kBandUser}}},
  };
  for (const Rule& r : expected) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.rule->GetName(), r.name);
    EXPECT_EQ(r.rule->GetScore(), r.score);
    ASSERT_EQ(r.rule->GetAtomCount(), r.conditions.size());
    for (uint32_t a = 0; a < r.rule->GetAtomCount(); ++a) {
      const ScoreRuleAtom* atom = r.rule->GetAtom(a);
      const Condition& c = r.conditions[a];
      EXPECT_EQ(atom->GetChannel(), c.channel) << a;
      EXPECT_FLOAT_EQ(atom->GetLowFrequency(), c.low) << a;
      EXPECT_FLOAT_EQ(atom->GetHighFrequency(), c.high) << a;
      EXPECT_FLOAT_EQ(atom->GetLowThreshold(), c.lowThreshold) << a;
      EXPECT_FLOAT_EQ(atom->GetHighThreshold(), c.highThreshold) << a;
      EXPECT_EQ(atom->GetPreset(), c.preset) << a;
    }
  }
  // The annotation signal template uses a fixed label and transducer and 400 samples per record.
  const EDFSignal annotations = MakeAnnotationSignalTemplate();
  EXPECT_EQ(annotations.GetLabel(), "EDF Annotations");
  EXPECT_EQ(annotations.GetTransducer(), "Ombrix 5730");
  EXPECT_EQ(annotations.GetSamplesPerRecord(), 400);
}

}  // namespace
