// The application's default rules against the emulated mouse: scored
// through the epoch cycle, its epochs agree with its true stages, asleep
// against awake, well above what a newcomer's first run needs.
#include <gtest/gtest.h>

#include "demo/EmulatedMouseAgreement.h"

namespace {

using podsim::SleepStage;

TEST(EmulatedMouseAgreementTest, KappaOfKnownTables) {
  struct Case {
    const char* name;
    // epochs truly awake scored awake, awake scored asleep, asleep scored awake, asleep scored asleep
    int wakeWake, wakeSleep, sleepWake, sleepSleep;
    double kappa, agreement;
  };
  const Case cases[] = {
      {"all agree", 30, 0, 0, 70, 1.0, 1.0},
      {"as chance gives", 25, 25, 25, 25, 0.0, 0.5},
      {"a textbook table", 20, 5, 10, 15, 0.4, 0.7},
      {"all reversed", 0, 50, 50, 0, -1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    demo::SleepWakeAgreement agreement;
    for (int i = 0; i < c.wakeWake; ++i) agreement.Add(SleepStage::kWake, kScoreWake);
    for (int i = 0; i < c.wakeSleep; ++i) agreement.Add(SleepStage::kWake, kScoreSleep);
    for (int i = 0; i < c.sleepWake; ++i) agreement.Add(SleepStage::kRem, kScoreUnscored);  // unscored: not asleep
    for (int i = 0; i < c.sleepSleep; ++i) agreement.Add(SleepStage::kNonRem, kScoreNonRem);
    EXPECT_EQ(agreement.Epochs(), c.wakeWake + c.wakeSleep + c.sleepWake + c.sleepSleep);
    EXPECT_NEAR(agreement.Kappa(), c.kappa, 1e-12);
    EXPECT_NEAR(agreement.Agreement(), c.agreement, 1e-12);
  }
  EXPECT_EQ(demo::SleepWakeAgreement().Kappa(), 0.0);
}

// Two hours of two mice (the benchmark scores whole light phases and wants
// 0.8); the bound leaves room for a shorter run's spread.
TEST(EmulatedMouseAgreementTest, DefaultRulesScoreTheEmulatedMouse) {
  for (uint64_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    const demo::SleepWakeAgreement agreement = demo::ScoreEmulatedMouse(seed, 720, 400.0, 10.0);
    EXPECT_EQ(agreement.Epochs(), 720);
    EXPECT_GE(agreement.Kappa(), 0.7);
  }
}

}  // namespace
