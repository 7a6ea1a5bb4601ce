/*
 * Tests ScoreRuleSet, which turns per-channel spectra into an output and a score. The first rule
 * acts as a veto. The listed rules are then checked in order, and a sleep match keeps the output
 * on for a hold time. A wake rule never drives the output, and when nothing matches the score is
 * the default. The fixture injects both clocks, so each test moves time by changing now and
 * localNow between epochs. Other tests cover the schedule's On, Off and Use Rules entries, the
 * matched-rule copy, null arguments, ScoreRule conjunctions, Describe, copies and the score code
 * names.
 */
#include <gtest/gtest.h>
#include <wx/string.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "scoring/GeneratedSignalFixtures.h"
#include "scoring/ScoreRuleSet.h"

namespace {

// Three channels, 2 s epochs at 128 Hz (0.5 Hz per bin). Each channel holds
// an 8 Hz sine whose amplitude says which conditions hold.
constexpr double kRate = 128.0;
// 128 Hz for 2 s gives 256 samples; one over 2 s is the 0.5 Hz resolution.
constexpr double kSeconds = 2.0;
constexpr float kResolution = 0.5f;
// Levels are sine amplitudes. With rule thresholds 3 to 1000, kHigh (10 x 2/pi, about 6.4) holds
// and kLow (about 0.64) does not. kFlat measures 0, which only the veto's -1 to 0.1 range accepts.
enum Level { kFlat = 0, kLow = 1, kHigh = 10 };

class RuleSetTest : public ::testing::Test {
 protected:
  RuleSetTest() {
    // The frame's kind of set-up: a "No Signal" veto, sleep rules, a wake
    // rule that must never drive the output, default "wake".
    ScoreRule noSignal("No Signal", 64);
    // The veto reads channel 0 across all bins, so only a flat channel 0 trips it.
    noSignal.AddAtom(ScoreRuleAtom(0, 0.0f, 10000.0f, -1.0f, 0.1f));
    set.SetFirstRule(&noSignal);
    // NREM reads channel 1, Sleep channel 2 and Awake channel 0; listing order decides which sleep
    // match wins.
    set.AddRule(Rule("NREM", kScoreNonRem, 1));
    set.AddRule(Rule("Sleep", kScoreSleep, 2));
    set.AddRule(Rule("Awake", kScoreWake, 0));
    set.SetDefaultScore(kScoreWake);
    set.SetHoldTime(60);
    set.SetEnabled(true);
    // Both lambdas capture this, so the set reads whatever now and localNow hold at each Evaluate.
    set.SetClock([this] { return now; });
    set.SetLocalClock([this] { return localNow; });
  }

  // Holds when `channel` is high.
  static ScoreRule Rule(const char* name, ScoreCode score, uint16_t channel) {
    ScoreRule rule(name, score);
    rule.AddAtom(ScoreRuleAtom(channel, 0.0f, 10000.0f, 3.0f, 1000.0f));
    return rule;
  }

  // Each level's spectrum is generated once; std::map insertion keeps earlier references valid.
  ComplexArray& Spectrum(Level level) {
    auto found = spectra_.find(level);
    if (found == spectra_.end())
      found = spectra_.emplace(level, scoring_test::SineSpectrum(level, 8.0, kRate, kSeconds)).first;
    return found->second;
  }

  bool Epoch(Level ch0, Level ch1, Level ch2) {
    // Channel order is ch0, ch1, ch2, matching the channels the rules read.
    std::vector<ComplexArray> epoch = {Spectrum(ch0), Spectrum(ch1), Spectrum(ch2)};
    return set.Evaluate(epoch, kResolution);
  }

  std::string MatchedName() const {
    auto match = set.GetMatchedRule();
    // GetMatchedRule gives an empty optional when no rule matched, shown here as an empty name.
    return match ? match->name : "";
  }

  ScoreRuleSet set;
  cpHighTime now{1000000, 0.0};
  wxDateTime localNow{1, wxDateTime::Mar, 2024, 12, 0, 0};

 private:
  std::map<int, ComplexArray> spectra_;
};

TEST_F(RuleSetTest, DecisionTable) {
  struct Case {
    const char* what;
    bool enabled;
    Level ch0, ch1, ch2;
    // score is the expected GetScore: the veto's 64, the matched sleep rule's code, or the default
    // wake.
    int score;
    const char* matched;
    bool output;
  } cases[] = {
      {"veto wins over a sleep rule", true, kFlat, kHigh, kHigh, 64, "No Signal", false},
      {"nothing holds: default score", true, kLow, kLow, kLow, kScoreWake, "", false},
      {"one sleep rule", true, kLow, kHigh, kLow, kScoreNonRem, "NREM", true},
      {"the last sleep rule wins", true, kLow, kHigh, kHigh, kScoreSleep, "Sleep", true},
      {"a wake rule changes nothing", true, kHigh, kLow, kLow, kScoreWake, "", false},
      {"a later wake rule does not undo a sleep match", true, kHigh, kHigh, kLow, kScoreNonRem, "NREM", true},
      {"rules disabled", false, kLow, kHigh, kHigh, kScoreWake, "", false},
      {"rules disabled, no veto either", false, kFlat, kLow, kLow, kScoreWake, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set.SetEnabled(c.enabled);
    // Each case starts long after any earlier match.
    now = now + 3600.0;
    // Stepping an hour per case puts every earlier match well past the 60 s hold. Output is true
    // only when a sleep rule matched; a veto or a matching Awake rule leaves it false.
    EXPECT_EQ(Epoch(c.ch0, c.ch1, c.ch2), c.output);
    EXPECT_EQ(set.GetOutput(), c.output);
    EXPECT_EQ(set.GetScore(), c.score);
    EXPECT_EQ(MatchedName(), c.matched);
  }
}

TEST_F(RuleSetTest, HoldKeepsTheOutputOnForItsTime) {
  // 10 s epochs, hold 60 s: the match epoch and the five after it are on.
  std::vector<bool> outputs;
  std::vector<int64_t> remaining;
  for (int epoch = 0; epoch < 8; ++epoch) {
    outputs.push_back(epoch == 0 ? Epoch(kLow, kHigh, kLow) : Epoch(kLow, kLow, kLow));
    remaining.push_back(set.GetRemainingTime().GetSeconds());
    now = now + 10.0;
  }
  // Epoch 0 matches and each step adds 10 s: remaining falls 60, 50 and on to 0 at epoch 6, where
  // the output turns off. It goes on to -10 rather than stopping at 0.
  EXPECT_EQ(outputs, (std::vector<bool>{true, true, true, true, true, true, false, false}));
  EXPECT_EQ(remaining, (std::vector<int64_t>{60, 50, 40, 30, 20, 10, 0, -10}));
  // The score falls back to the default as soon as no rule matches, even while the hold keeps the
  // output on.
  EXPECT_EQ(set.GetScore(), kScoreWake);

  // A fraction of a second short of the end still counts as run out.
  Epoch(kLow, kHigh, kLow);
  now = now + 59.5;
  EXPECT_FALSE(Epoch(kLow, kLow, kLow));
}

TEST_F(RuleSetTest, VetoForcesOffWithoutEndingTheHold) {
  EXPECT_TRUE(Epoch(kLow, kHigh, kLow));
  now = now + 10.0;
  // The veto forces the output off and scores 64 for this epoch only.
  EXPECT_FALSE(Epoch(kFlat, kHigh, kLow));
  EXPECT_EQ(set.GetScore(), 64);
  now = now + 10.0;
  // The hold from the first match is not ended by the veto: 20 s into 60 s the output is on again.
  EXPECT_TRUE(Epoch(kLow, kLow, kLow));  // 20 s after the match: still held
  EXPECT_EQ(set.GetScore(), kScoreWake);
}

TEST_F(RuleSetTest, NoHoldMeansNeverOn) {
  // With a zero hold a match still sets the score and matched rule, but the output never turns on.
  set.SetHoldTime(0);
  EXPECT_FALSE(Epoch(kLow, kHigh, kLow));
  EXPECT_EQ(set.GetScore(), kScoreNonRem);
  EXPECT_EQ(MatchedName(), "NREM");
}

TEST_F(RuleSetTest, ScheduleDecidesFirst) {
  ScheduleEntryArray schedule;
  auto at = [](int hour, int minute, int second = 0) {
    return wxDateTime(1, wxDateTime::Mar, 2024, static_cast<wxDateTime::wxDateTime_t>(hour),
                      static_cast<wxDateTime::wxDateTime_t>(minute), static_cast<wxDateTime::wxDateTime_t>(second));
  };
  // Entries start one second after the previous one ends, so whole-minute times fall in exactly
  // one entry.
  schedule.Add(ScheduleEntry(at(10, 0), at(11, 0), kScheduleOn));
  schedule.Add(ScheduleEntry(at(11, 0, 1), at(12, 0), kScheduleOff));
  schedule.Add(ScheduleEntry(at(12, 0, 1), at(13, 0), kScheduleUseRules));
  set.SetSchedule(schedule);
  set.SetUseSchedule(true);
  set.SetEnabled(false);  // "Use Rules" evaluates the rules all the same

  struct Case {
    const char* what;
    wxDateTime time;
    Level ch1;
    bool output;
    int score;
    const char* matched;
  } cases[] = {
      {"use rules, a sleep rule holds", at(12, 30), kHigh, true, kScoreNonRem, "NREM"},
      {"on keeps the score", at(10, 0), kLow, true, kScoreNonRem, ""},
      {"off keeps the score", at(11, 30), kHigh, false, kScoreNonRem, ""},
      {"use rules, nothing holds", at(13, 0), kLow, true, kScoreWake, ""},  // held from the match above
      {"no entry covers now: off", at(14, 0), kHigh, false, kScoreWake, ""},
  };
  // On and Off decide the output without evaluating the rules, so the score stays at its last
  // value and no rule is reported. An Off entry, or no entry at all, turns the output off even
  // during a hold.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    localNow = c.time;
    EXPECT_EQ(Epoch(kLow, c.ch1, kLow), c.output);
    EXPECT_EQ(set.GetScore(), c.score);
    EXPECT_EQ(MatchedName(), c.matched);
  }
  EXPECT_EQ(set.CheckSchedule(), kScheduleOff);
  localNow = at(10, 59, 59);
  // The first entry runs through 11:00:00, so 10:59:59 is inside it.
  EXPECT_EQ(set.CheckSchedule(), kScheduleOn);
}

TEST_F(RuleSetTest, ScheduleLoadFailureKeepsTheSchedule) {
  ScheduleEntryArray schedule;
  schedule.Add(ScheduleEntry(localNow, localNow, kScheduleOn));
  set.SetSchedule(schedule);
  std::string error;
  // The failed load must report a message and leave the earlier schedule untouched.
  EXPECT_FALSE(set.LoadSchedule("/nonexistent/schedule.sched", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(set.CopySchedule() == schedule);
  set.SetUseSchedule(true);
  // The kept entry starts and ends at localNow and still covers it: entry bounds are inclusive.
  EXPECT_TRUE(Epoch(kLow, kLow, kLow));
}

TEST_F(RuleSetTest, MatchedRuleIsACopyThatOutlivesTheRules) {
  ASSERT_TRUE(Epoch(kLow, kHigh, kLow));
  std::optional<ScoreRuleMatch> match = set.GetMatchedRule();
  ASSERT_TRUE(match);
  set.ClearRules();
  EXPECT_FALSE(set.GetMatchedRule());
  EXPECT_EQ(match->name, "NREM");
  // The description starts with the first condition's channel, 1 here.
  EXPECT_TRUE(match->description.starts_with("[ 1, "));
  EXPECT_EQ(match->score, kScoreNonRem);
  EXPECT_EQ(set.GetRules().GetCount(), 0u);
  EXPECT_EQ(set.GetFirstRule().GetName(), "No Signal");  // the veto rule stays

  // With no listed rules only the hold can keep the output on.
  now = now + 10.0;
  // 10 s into the 60 s hold, with no listed rules to match.
  EXPECT_TRUE(Epoch(kLow, kHigh, kHigh));
  EXPECT_EQ(set.GetScore(), kScoreWake);

  set.AddRule(Rule("NREM", kScoreNonRem, 1));
  Epoch(kLow, kHigh, kLow);
  // Removing a rule clears the matched rule, and removing from an empty list returns false.
  EXPECT_TRUE(set.RemoveRuleAt(0));
  EXPECT_FALSE(set.GetMatchedRule());
  EXPECT_FALSE(set.RemoveRuleAt(0));
}

TEST_F(RuleSetTest, FirstRuleAndNullArguments) {
  // A null first rule is refused and the current veto stays.
  EXPECT_EQ(set.SetFirstRule(nullptr), nullptr);
  EXPECT_EQ(set.GetFirstRule().GetName(), "No Signal");
  // A null rule is ignored: the count stays at the three rules from the fixture.
  set.AddRule(nullptr);
  EXPECT_EQ(set.GetRules().GetCount(), 3u);

  // A fresh set's first rule has no conditions, so it vetoes every epoch.
  ScoreRuleSet fresh;
  fresh.SetEnabled(true);
  std::vector<ComplexArray> epoch = {Spectrum(kHigh)};
  EXPECT_FALSE(fresh.Evaluate(epoch, kResolution));
  // A fresh set's first rule is named "Rule" and scores kScoreArtifact.
  EXPECT_EQ(fresh.GetScore(), kScoreArtifact);
  ASSERT_TRUE(fresh.GetMatchedRule());
  EXPECT_EQ(fresh.GetMatchedRule()->name, "Rule");
  EXPECT_TRUE(fresh.GetMatchedRule()->isFirstRule);
}

TEST(ScoreRule, DescribeAndCopies) {
  ScoreRule rule("Delta", kScoreNonRem);
  EXPECT_EQ(rule.Describe(), "");
  // With no conditions, Describe is empty and IsTrue holds.
  EXPECT_TRUE(rule.IsTrue({}, kResolution));  // an empty conjunction holds
  rule.AddAtom(ScoreRuleAtom(0, 0.0f, 10000.0f, 0.0f, 100.0f));
  rule.AddAtom(ScoreRuleAtom(1, 0.0f, 10000.0f, 0.0f, 100.0f));
  rule.AddAtom(ScoreRuleAtom(5, 0.0f, 10000.0f, 0.0f, 100.0f));  // no such channel
  std::vector<ComplexArray> spectra = {scoring_test::SineSpectrum(kHigh, 8.0, kRate, kSeconds),
                                       scoring_test::SineSpectrum(kLow, 8.0, kRate, kSeconds)};
  EXPECT_FALSE(rule.IsTrue(spectra, kResolution));
  // Every condition was evaluated although the last one fails.
  EXPECT_EQ(rule.Describe(), wxString::Format("[ 0, %f ]& [ 1, %f ]& [ 5, nan ]", rule.GetAtom(0)->GetValue(),
                                              rule.GetAtom(1)->GetValue())
                                 .utf8_string());
  // kLow is amplitude 1, and 1 x 2/pi is about 0.6366.
  EXPECT_NEAR(rule.GetAtom(1)->GetValue(), 0.6366, 0.01);

  ScoreRule copy(rule);
  EXPECT_EQ(copy.GetAtomCount(), 3u);
  // The copy owns its own condition objects rather than sharing the source's.
  EXPECT_NE(copy.GetAtom(0), rule.GetAtom(0));
  EXPECT_TRUE(rule.RemoveAtomAt(2));
  // Without the channel-5 condition both remaining values (about 6.4 and 0.64) lie within 0 to
  // 100.
  EXPECT_TRUE(rule.IsTrue(spectra, kResolution));
  copy.CopyFrom(rule);
  EXPECT_EQ(copy.GetAtomCount(), 2u);
  EXPECT_EQ(copy.GetName(), "Delta");
  EXPECT_EQ(copy.GetScore(), kScoreNonRem);
  // Copying from itself leaves the conditions intact.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.GetAtomCount(), 2u);
}

// At a length where the workspace measures two conditions in one transform
// (3027 = 3 x 1009 samples), a rule's conditions, taken two at a time, keep
// each its own channel, band, value and truth, as each measured alone.
TEST(ScoreRule, ConditionsTakenTwoAtATimeMeasureAsAlone) {
  // 302.7 Hz for 10 s gives 3027 samples, and the resolution is 302.7 / 3027 = 0.1 Hz.
  const double rate = 302.7, seconds = 10;
  const auto resolution = static_cast<float>(rate / 3027);
  std::vector<ComplexArray> spectra = {scoring_test::SineSpectrum(50.0, 2.0, rate, seconds),
                                       scoring_test::SineSpectrum(0.001, 80.0, rate, seconds)};
  ScoreRule rule("Mixed", kScoreNonRem);
  rule.AddAtom(ScoreRuleAtom(0, 0.5f, 4.0f, 0.0f, 100.0f));
  // Channel 1's 80 Hz sine of 0.001 measures about 0.00064, above the 0.0005 high threshold, so
  // this condition fails.
  rule.AddAtom(ScoreRuleAtom(1, 50.0f, 150.0f, 0.0f, 0.0005f));
  rule.AddAtom(ScoreRuleAtom(5, 0.5f, 4.0f, 0.0f, 100.0f));  // no such channel
  rule.AddAtom(ScoreRuleAtom(1, 0.5f, 4.0f, 0.0f, 100.0f));
  rule.AddAtom(ScoreRuleAtom(0, 50.0f, 150.0f, 0.0f, 100.0f));
  // False because condition 1 fails and condition 2 names a missing channel.
  EXPECT_FALSE(rule.IsTrue(spectra, resolution));
  for (uint32_t i = 0; i < rule.GetAtomCount(); ++i) {
    SCOPED_TRACE(i);
    // A copy evaluated alone is the reference each condition's value and truth must match.
    ScoreRuleAtom alone(*rule.GetAtom(i));
    const bool truth = alone.Evaluate(spectra, resolution);
    EXPECT_EQ(rule.GetAtom(i)->GetTruth(), truth);
    if (i == 2) {
      EXPECT_TRUE(std::isnan(rule.GetAtom(i)->GetValue()));
    } else {
      EXPECT_NEAR(rule.GetAtom(i)->GetValue(), alone.GetValue(), 1e-12 * alone.GetValue());
    }
  }
  EXPECT_TRUE(rule.GetAtom(0)->GetTruth());
  EXPECT_FALSE(rule.GetAtom(1)->GetTruth()) << "0.001 x 2/pi is above 0.0005";
}

TEST(ScoreCode, Names) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{0, "artifact"},   {1, "wake"},    {2, "non-rem"},  {3, "REM"},    {6, "sleep"},
               {255, "unscored"}, {4, "unknown"}, {64, "unknown"}, {5, "unknown"}};
  // Codes outside the named set, such as 4, 5 and 64, read "unknown".
  for (const auto& c : cases) EXPECT_STREQ(score_code_name(static_cast<ScoreCode>(c.code)), c.name) << c.code;
}

}  // namespace
