// The editors change the live rules and schedule while another thread
// evaluates epochs without pause, as the engine's scoring thread does; the sanitizer
// builds check that the two never meet.
#include <gtest/gtest.h>

#include <wx/combobox.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/modal/ModalSeam.h"
#include "scoring/BandPreset.h"
#include "scoring/GeneratedSignalFixtures.h"
#include "scoring/ScheduleFile.h"
#include "scoring/ScoreRuleSet.h"
#include "scoring/gui/SchedulePanel.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "support/TestPaths.h"
#include "support/WidgetTest.h"

namespace {

const wxString kChannels[] = {"EEG1", "EEG2", "EMG"};
const wxString kActions[] = {"Use Rules", "On", "Off"};

using EditorConcurrencyTest = jex::test::WidgetTest;

// Twelve rounds of rule edits, schedule loads and Clear ALL run on this thread while another
// thread calls Evaluate without pause; the checks at the end read the rules only after that thread
// is joined.
TEST_F(EditorConcurrencyTest, ClearAllAndScheduleLoadsWhileEpochsAreEvaluated) {
  jex::test::TempDir dir;
  const wxDateTime now = wxDateTime::Now();
  ScheduleEntryArray schedule;
  schedule.Add(ScheduleEntry(now - wxTimeSpan::Hour(), now + wxTimeSpan::Hour(), kScheduleUseRules));
  schedule.Add(ScheduleEntry(now + wxTimeSpan::Hours(2), now + wxTimeSpan::Hours(3), kScheduleOn));
  const std::string good = dir.File("good.sched");
  // The bad file is refused on load with a message box, and the schedule loaded before it stays.
  const std::string bad = dir.File("bad.sched");
  ASSERT_TRUE(SaveScheduleFile(schedule, good));
  { std::ofstream(bad) << "<?xml version=\"1.0\"?><Schedule><ScheduleEntry Action=\"9\"/>"; }

  ScoreRuleSet rules;
  ScoreRule noSignal("No Signal", 64);
  noSignal.AddAtom(ScoreRuleAtom(0, 0.0f, 10000.0f, -1.0f, 0.01f));
  rules.SetFirstRule(&noSignal);
  rules.SetDefaultScore(kScoreWake);
  rules.SetHoldTime(60);
  rules.SetEnabled(true);
  rules.SetUseSchedule(true);

  frame_->SetSize(1000, 700);
  auto* ruleEditor = new ScoreRuleSetPanel(panel_, &rules, kChannels, 3);
  auto* scheduleEditor = new SchedulePanel(panel_);
  scheduleEditor->SetActionNames(3, kActions);
  scheduleEditor->SetSchedule(&rules);

  std::vector<ComplexArray> epoch;
  // One spectrum per channel, with amplitudes 40, 20 and 10.
  for (double amplitude : {40.0, 20.0, 10.0}) epoch.push_back(scoring_test::SineSpectrum(amplitude, 2.0, 128.0, 2.0));
  std::atomic<bool> done{false};
  std::atomic<int> epochs{0};
  std::thread scoringThread([&] {
    // The loop stops only once editing is done and at least 50 epochs have run, so the count check
    // holds even if the rounds finish quickly.
    while (!done || epochs < 50) {
      rules.Evaluate(epoch, 0.5f);
      rules.GetMatchedRule();
      rules.GetRemainingTime();
      ++epochs;
    }
  });

  // Every box is answered Yes, so "Delete Selected?" goes on to remove the row.
  jex::test::MessageBoxRecorder boxes(wxYES);
  wxString answer;
  // The file chooser returns whatever answer holds, so each LoadSchedule opens the path set just
  // before it; the earlier handler comes back after the rounds.
  auto previous =
      jex::modal::SetFileSelectorHandler([&](const wxString&, const wxString&, const wxString&, const wxString&,
                                             const wxString&, int, wxWindow*) { return answer; });
  for (int round = 0; round < 12; ++round) {
    ruleEditor->AddRule();
    ruleEditor->AddRule();
    ScoreRulePanel* rule = ruleEditor->GetRulePanel();
    rule->AddCondition();
    // A new rule already holds condition 0, so index 1 is the one just added.
    ScoreRuleAtomPanel* fields = rule->GetConditionPanel(1)->GetAtomPanel();
    fields->SetPreset(round % 2 ? kBandDelta : kBandTheta);
    fields->SetChannel(round % 3);
    fields->SetThreshHigh(1000.0);
    rule->GetScoreBox()->SetSelection(4);
    // Picking by SetSelection sends no event, so the score change is sent by hand with the score
    // box's id.
    wxCommandEvent picked(wxEVT_COMBOBOX, ScoreRulePanel::ID_SCORE);
    rule->GetScoreBox()->GetEventHandler()->ProcessEvent(picked);
    ruleEditor->SelectRule(0);
    ruleEditor->RemoveSelectedRule();
    rule->RemoveLastCondition();

    answer = good;
    scheduleEditor->LoadSchedule();
    answer = bad;
    scheduleEditor->LoadSchedule();  // refused: the schedule stays
    scheduleEditor->GetGrid()->SelectRow(0);
    scheduleEditor->RemoveSelectedEntries();

    ruleEditor->ClearRules();  // "Clear ALL"
    jex::test::PumpEvents(5);
  }
  jex::modal::SetFileSelectorHandler(previous);
  done = true;
  scoringThread.join();

  EXPECT_GE(epochs.load(), 50);
  EXPECT_EQ(rules.GetRules().GetCount(), 0u);
  EXPECT_EQ(rules.CopySchedule().GetCount(), 1u);  // the good file's, less the first row
  EXPECT_FALSE(rules.GetMatchedRule().has_value() && !rules.GetMatchedRule()->isFirstRule);
  // Two boxes per round over 12 rounds: the bad file's refusal and the delete confirmation.
  EXPECT_EQ(boxes.shown().size(), 12u * 2);  // each round: the bad file and "Delete Selected?"
}

}  // namespace
