// The engine's scoring thread evaluates epochs while the GUI edits rules, conditions
// and the schedule in place; the sanitizer builds check that they never meet.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "scoring/GeneratedSignalFixtures.h"
#include "scoring/ScheduleFile.h"
#include "scoring/ScoreRuleSet.h"
#include "support/TestPaths.h"

namespace {

// Holds when the channel's 0.5 to 4 Hz amplitude lies between 1 and 1000.
ScoreRule SleepRule(uint16_t channel) {
  ScoreRule rule("Delta", kScoreNonRem);
  rule.AddAtom(ScoreRuleAtom(channel, 0.5f, 4.0f, 1.0f, 1000.0f));
  return rule;
}

TEST(ScoringConcurrency, EditingRulesAndScheduleWhileEvaluating) {
  jex::test::TempDir dir;
  ScheduleEntryArray schedule;
  wxDateTime now = wxDateTime::Now();
  // The single entry spans an hour either side of the start time, so the rules stay in charge
  // throughout.
  schedule.Add(ScheduleEntry(now - wxTimeSpan::Hour(), now + wxTimeSpan::Hour(), kScheduleUseRules));
  const std::string good = dir.File("good.sched");
  // bad.sched is written below as a truncated document with an Action of 9, which every
  // LoadSchedule call is expected to refuse.
  const std::string bad = dir.File("bad.sched");
  ASSERT_TRUE(SaveScheduleFile(schedule, good));
  { std::ofstream(bad) << "<?xml version=\"1.0\"?><Schedule><ScheduleEntry Action=\"9\"/>"; }

  ScoreRuleSet set;
  ScoreRule noSignal("No Signal", 64);
  // The veto trips only when channel 0 measures below 0.01.
  noSignal.AddAtom(ScoreRuleAtom(0, 0.0f, 10000.0f, -1.0f, 0.01f));
  set.SetFirstRule(&noSignal);
  set.AddRule(SleepRule(1));
  set.SetDefaultScore(kScoreWake);
  set.SetHoldTime(60);
  set.SetEnabled(true);

  std::vector<ComplexArray> epoch;
  // Amplitudes 5, 20 and 1 at 2 Hz keep the veto off (channel 0 about 3.2) and make the rule on
  // channel 1 (about 12.7) hold.
  for (double amplitude : {5.0, 20.0, 1.0}) epoch.push_back(scoring_test::SineSpectrum(amplitude, 2.0, 128.0, 2.0));

  std::atomic<bool> done{false};
  std::atomic<int> epochs{0};
  std::thread scoringThread([&] {
    // The loop runs until the editor is done and at least 100 epochs have run, so scoring always
    // overlaps some edits.
    while (!done || epochs < 100) {
      set.Evaluate(epoch, 0.5f);
      set.GetScore();
      set.GetRemainingTime();
      ++epochs;
    }
  });

  for (int round = 1; round <= 200; ++round) {
    // Each round adds and removes rules, sometimes clears them all, and sometimes resets the veto,
    // while the other thread evaluates.
    set.AddRule(SleepRule(static_cast<uint16_t>(round % 3)));
    set.RemoveRuleAt(0);
    if (round % 7 == 0) set.ClearRules();
    if (round % 5 == 0) set.SetFirstRule(&noSignal);
    {
      // An editor changing a rule's conditions in place.
      cpMutexLocker locker(set.GetLock());
      ScoreRuleDataStore& rules = set.GetRules();
      if (rules.GetCount() > 0) {
        ScoreRule* rule = rules.Get(rules.GetCount() - 1);
        rule->AddAtom(ScoreRuleAtom(2, 0.0f, 10000.0f, 0.0f, 100.0f));
        rule->GetAtom(0)->SetBand(round % 2 ? 0.5f : 1.0f, 4.0f);
        rule->RemoveAtomAt(rule->GetAtomCount() - 1);
        rule->SetName(round % 2 ? "Delta" : "Slow");
      }
      set.GetSchedule().Add(ScheduleEntry(now, now, kScheduleOn));
      // The add and remove leave the schedule's count unchanged.
      set.GetSchedule().RemoveAt(set.GetSchedule().GetCount() - 1);
    }
    EXPECT_TRUE(set.LoadSchedule(good));
    // A refused load must not replace the schedule just loaded from the good file.
    EXPECT_FALSE(set.LoadSchedule(bad));
    set.SetUseSchedule(round % 2 == 0);
    if (auto match = set.GetMatchedRule()) {
      EXPECT_FALSE(match->name.empty());
    }
  }
  done = true;
  scoringThread.join();
  // The good file's single entry survives every refused load and every in-place edit.
  EXPECT_EQ(set.CopySchedule().GetCount(), 1u);
}

}  // namespace
