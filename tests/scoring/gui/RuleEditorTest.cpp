// The rule editor and the rule-set editor over a live rule set.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglTimePlot.h"
#include "scoring/BaselineFixtures.h"
#include "scoring/ScoreRuleSet.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "support/FocusKeys.h"
#include "support/TestPaths.h"
#include "support/WidgetTest.h"

namespace {

// The live channel names every editor here is given; a condition's channel index picks from them,
// so index 2 shows as "EMG".
const wxString kChannels[] = {"EEG1", "EEG2", "EMG"};

// Builds a rule with `conditions` atoms whose channels cycle through 0, 1 and 2. With five
// conditions, conditions 0 to 4 get channels 0, 1, 2, 0, 1. Only the channel differs between
// atoms, so tests can tell conditions apart by the channel name they show.
ScoreRule RuleWith(const std::string& name, int conditions, ScoreCode score = kScoreSleep) {
  ScoreRule rule(name, score);
  for (int i = 0; i < conditions; ++i) rule.AddAtom(ScoreRuleAtom(static_cast<uint16_t>(i % 3), 0.5f, 4.0f, 0, 25));
  return rule;
}

// Owns the live rule set and builds editors inside the base fixture's panel. The frame is widened
// so the set panel and its condition plots have room to lay out.
class RuleEditorTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    frame_->SetSize(1100, 800);
  }
  // The set panel is handed a pointer to rules_, so its effects are read back from rules_ itself.
  // It is sized to the frame's client area so the focus tests have real geometry to move through.
  ScoreRuleSetPanel* MakeSetPanel() {
    auto* panel = new ScoreRuleSetPanel(panel_, &rules_, kChannels, 3);
    panel->SetSize(frame_->GetClientSize());
    return panel;
  }
  // Sends a button event carrying the button's own id, as a real click would. It then pumps the
  // queue so anything the handler posts has run before the test asserts.
  void Click(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    Send(button, click);
    jex::test::PumpEvents();
  }

  // Declared in the fixture so it outlives every panel a test makes, since those panels keep a
  // pointer into it.
  ScoreRuleSet rules_;
};

TEST_F(RuleEditorTest, ARuleWithFewerConditionsReusesThePanelsAndHidesTheRest) {
  ScoreRule five = RuleWith("five", 5);
  ScoreRule three = RuleWith("three", 3);
  auto* editor = new ScoreRulePanel(panel_);
  editor->SetChannelNames(3, kChannels);
  EXPECT_EQ(editor->GetId(), 4);
  // A fresh editor has no rule, and it stays disabled until one is set.
  EXPECT_FALSE(editor->IsEnabled());

  editor->SetRule(&five);
  ASSERT_EQ(editor->GetConditionPanelCount(), 5u);
  std::vector<ScoreRuleAtomWithBaselinePanel*> made;
  // Keeps the five panel pointers, so the next SetRule can be checked to hand back the same
  // objects.
  for (size_t i = 0; i < 5; ++i) made.push_back(editor->GetConditionPanel(i));

  editor->SetRule(&three);
  // Panels are reused, not rebuilt: going from five conditions to three still leaves five panels.
  // The last two are hidden and point at no atom.
  ASSERT_EQ(editor->GetConditionPanelCount(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    ScoreRuleAtomWithBaselinePanel* panel = editor->GetConditionPanel(i);
    EXPECT_EQ(panel, made[i]) << i;
    EXPECT_EQ(panel->IsShown(), i < 3) << i;
    // Shown panels point at the rule's own atoms, so an edit in a panel goes straight into the
    // rule.
    EXPECT_EQ(panel->GetAtom(), i < 3 ? three.GetAtom(static_cast<uint32_t>(i)) : nullptr) << i;
    // Only the first condition carries the column labels.
    EXPECT_EQ(panel->GetAtomPanel()->AreLabelsShown(), i == 0) << i;
  }
  // Condition 2 has channel 2 by RuleWith's cycling, which the names given to SetChannelNames turn
  // into "EMG".
  EXPECT_EQ(editor->GetConditionPanel(2)->GetAtomPanel()->GetChannelName(), "EMG");
  EXPECT_EQ(editor->GetNameCtrl()->GetValue(), "three");

  // A null rule disables the editor again and hides every condition panel, including those that
  // were shown.
  editor->SetRule(nullptr);
  EXPECT_FALSE(editor->IsEnabled());
  for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(editor->GetConditionPanel(i)->IsShown());
}

TEST_F(RuleEditorTest, ScoreListNameAndConditionButtons) {
  // A rule with score 64 shows "unscored" in the box. Below, codes 4 and 255 both land on entry 5.
  ScoreRule rule = RuleWith("odd", 0, 64);
  auto* editor = new ScoreRulePanel(panel_);
  editor->SetRule(&rule);
  EXPECT_EQ(editor->GetScoreBox()->GetValue(), "unscored");
  for (int code : {4, 255}) {
    rule.SetScore(static_cast<ScoreCode>(code));
    editor->SetRule(&rule);
    EXPECT_EQ(editor->GetScoreBox()->GetSelection(), 5) << code;
  }
  // The entries map to these codes in list order: picking entry 4 writes code 6, and picking entry
  // 5 writes code 255.
  const int codes[] = {0, 1, 2, 3, 6, 255};
  for (int i = 0; i < 6; ++i) {
    editor->GetScoreBox()->SetSelection(i);
    // Setting the selection alone raises no event in wxWidgets, so the test sends the combobox
    // event with ID_SCORE itself.
    wxCommandEvent picked(wxEVT_COMBOBOX, ScoreRulePanel::ID_SCORE);
    Send(editor->GetScoreBox(), picked);
    EXPECT_EQ(rule.GetScore(), codes[i]) << i;
  }

  editor->RemoveLastCondition();  // none there: nothing happens
  EXPECT_EQ(rule.GetAtomCount(), 0u);
  // Each added condition appends an atom with the defaults checked below and shows its own panel.
  editor->AddCondition();
  editor->AddCondition();
  ASSERT_EQ(rule.GetAtomCount(), 2u);
  const ScoreRuleAtom& added = *rule.GetAtom(1);
  EXPECT_EQ(added.GetChannel(), 0);
  EXPECT_FLOAT_EQ(added.GetLowFrequency(), 0.0f);
  EXPECT_FLOAT_EQ(added.GetHighFrequency(), 10000.0f);
  EXPECT_FLOAT_EQ(added.GetLowThreshold(), 0.0f);
  EXPECT_FLOAT_EQ(added.GetHighThreshold(), 0.0f);
  EXPECT_EQ(added.GetPreset(), 0);
  EXPECT_EQ(added.GetSmoothingWidth(), 100);
  EXPECT_TRUE(editor->GetConditionPanel(1)->IsShown());

  // Dropping the last atom also hides its panel and detaches it from the atom, so the panel keeps
  // no pointer to an atom that is gone.
  editor->RemoveLastCondition();
  EXPECT_EQ(rule.GetAtomCount(), 1u);
  EXPECT_FALSE(editor->GetConditionPanel(1)->IsShown());
  EXPECT_EQ(editor->GetConditionPanel(1)->GetAtom(), nullptr);
  // Removes every atom and hides every condition panel.
  editor->ClearConditions();
  EXPECT_EQ(rule.GetAtomCount(), 0u);
  EXPECT_FALSE(editor->GetConditionPanel(0)->IsShown());
}

TEST_F(RuleEditorTest, AddRemoveRenameAndClearTheLiveRules) {
  // Built before the set panel exists, so the list fills from the rules already in the set. No
  // rule is chosen, so the editor starts disabled.
  rules_.AddRule(RuleWith("EEG1 Delta", 2));
  ScoreRuleSetPanel* set = MakeSetPanel();
  wxListBox* list = set->GetRuleList();
  ASSERT_EQ(list->GetCount(), 1u);
  EXPECT_EQ(list->GetString(0), "EEG1 Delta");
  EXPECT_FALSE(set->GetRulePanel()->IsEnabled());

  // Each click appends a rule named "Rule" with score kScoreArtifact and one default condition,
  // then selects it. After two clicks the choice is index 2, and the editor shows that rule.
  Click(set->GetButton(ScoreRuleSetPanel::ID_ADD_RULE));
  Click(set->GetButton(ScoreRuleSetPanel::ID_ADD_RULE));
  ASSERT_EQ(rules_.GetRules().GetCount(), 3u);
  for (uint32_t i = 1; i < 3; ++i) {
    const ScoreRule* rule = rules_.GetRules().Get(i);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetName(), "Rule");
    EXPECT_EQ(rule->GetScore(), kScoreArtifact);
    ASSERT_EQ(rule->GetAtomCount(), 1u);
    EXPECT_FLOAT_EQ(rule->GetAtom(0)->GetHighFrequency(), 10000.0f);
  }
  EXPECT_EQ(list->GetSelection(), 2);
  EXPECT_EQ(set->GetRulePanel()->GetRule(), rules_.GetRules().Get(2));

  // Typing a name renames the chosen line at once.
  set->GetRulePanel()->GetNameCtrl()->SetValue("Theta");
  // Fetched again from the set, so the check covers the stored rule as well as the list line
  // showing it.
  const ScoreRule* renamed = rules_.GetRules().Get(2);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->GetName(), "Theta");
  EXPECT_EQ(list->GetString(2), "Theta");

  // "Remove Last" removes the chosen rule, and nothing without a choice.
  set->SelectRule(0);
  EXPECT_EQ(set->GetRulePanel()->GetRule(), rules_.GetRules().Get(0));
  // Removing index 0 moves the first added rule, named "Rule", to the front.
  Click(set->GetButton(ScoreRuleSetPanel::ID_REMOVE_RULE));
  ASSERT_EQ(rules_.GetRules().GetCount(), 2u);
  EXPECT_EQ(rules_.GetRules().Get(0)->GetName(), "Rule");
  EXPECT_EQ(set->GetRulePanel()->GetRule(), nullptr);  // let go before it was deleted
  EXPECT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
  // With nothing chosen after the removal, this click removes nothing.
  Click(set->GetButton(ScoreRuleSetPanel::ID_REMOVE_RULE));
  EXPECT_EQ(rules_.GetRules().GetCount(), 2u);

  // Clear removes every rule whichever one is chosen, empties the list and disables the editor.
  set->SelectRule(1);
  Click(set->GetButton(ScoreRuleSetPanel::ID_CLEAR_RULES));
  EXPECT_EQ(rules_.GetRules().GetCount(), 0u);
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_FALSE(set->GetRulePanel()->IsEnabled());
  EXPECT_EQ(rules_.GetFirstRule().GetName(), "Rule");  // the first rule stays
}

// Tab and Shift+Tab through the X server go as the rule reads: its name and
// score, its buttons, then condition by condition the condition's own
// fields, "View Band" and the filter, and only then its plot's bounds.
TEST_F(RuleEditorTest, TabGoesThroughTheRuleInReadingOrder) {
  // One rule with two conditions, so Tab can be followed out of the first condition and into the
  // second.
  rules_.AddRule(RuleWith("two", 2));
  ScoreRuleSetPanel* set = MakeSetPanel();
  set->SelectRule(0);
  // Pumps so the layout that follows the selection is done before any focus moves.
  jex::test::PumpEvents();
  ScoreRulePanel* rule = set->GetRulePanel();
  ASSERT_EQ(rule->GetConditionPanelCount(), 2u);
  ScoreRuleAtomWithBaselinePanel* first = rule->GetConditionPanel(0);
  ScoreRuleAtomWithBaselinePanel* second = rule->GetConditionPanel(1);
  wxWindow* name = rule->GetNameCtrl();
  wxWindow* score = rule->GetScoreBox();
  wxWindow* add = rule->FindWindow(ScoreRulePanel::ID_ADD_CONDITION);
  wxWindow* clear = rule->FindWindow(ScoreRulePanel::ID_CLEAR_CONDITIONS);
  // A condition's first stop is its channel box. bound returns the text field inside the value
  // axis's upper or lower box, because that field is what takes the focus.
  const auto channel = [](ScoreRuleAtomWithBaselinePanel* c) -> wxWindow* { return c->GetAtomPanel()->GetChannelBox(); };
  const auto bound = [](ScoreRuleAtomWithBaselinePanel* c, bool upper) -> wxWindow* {
    pgl_wxAxis* axis = c->GetPlot()->GetValueAxis();
    return (upper ? axis->GetUpperBox() : axis->GetLowerBox())->GetTextCtrl();
  };
  // Only the first condition's smoothing field is needed: the steps check that it leads on to that
  // condition's plot bounds.
  wxWindow* filter = first->GetSmoothingCtrl();
  // Each step gives a label, the window that has the focus, whether Shift is held, and the window
  // expected to take the focus next.
  jex::test::ExpectTabSteps({
      {"the rules, Tab, to the rule's name", set->GetRuleList(), false, name},
      {"the name, Tab", name, false, score},
      {"the score, Tab", score, false, add},
      {"Add Condition, Shift+Tab", add, true, score},
      {"the name, Shift+Tab", name, true, set->GetRuleList()},
      {"Clear All, Tab, to the first condition", clear, false, channel(first)},
      {"the first condition's channel, Shift+Tab", channel(first), true, clear},
      {"the filter, Tab, to the plot's upper bound", filter, false, bound(first, true)},
      {"the plot's upper bound, Shift+Tab", bound(first, true), true, filter},
      {"the plot's lower bound, Tab, past the time axis, to the next condition", bound(first, false), false,
       channel(second)},
      {"the next condition's channel, Shift+Tab", channel(second), true, bound(first, false)},
  });
}

// Every stop in the rule editor shows the focus: the plots' drawings and
// the panels of their time axes take none.
TEST_F(RuleEditorTest, TheRuleEditorStopsOnlyWhereTheFocusShows) {
  rules_.AddRule(RuleWith("two", 2));
  ScoreRuleSetPanel* set = MakeSetPanel();
  set->SelectRule(0);
  jex::test::PumpEvents();
  // Collects every window the focus visits as Tab is pressed from the rule list until it comes
  // back round.
  const std::vector<wxWindow*> stops = jex::test::TabRound(set->GetRuleList());
  ASSERT_FALSE(stops.empty());
  // The round must close on the list; ending anywhere else means Tab stuck somewhere or left the
  // editor.
  EXPECT_EQ(stops.back(), set->GetRuleList()) << "the round ended at " << jex::test::Describe(stops.back());
  // No stop may be a container that only holds other windows, since a focused container shows no
  // focus.
  for (wxWindow* stop : stops) EXPECT_FALSE(jex::test::IsBareContainer(stop)) << jex::test::Describe(stop);
}

TEST_F(RuleEditorTest, ABaselineNeverChangesTheLiveChannelChoices) {
  // A temporary folder for the baseline file, removed along with the test.
  jex::test::TempDir dir;
  const std::string path = dir.File("baseline.edf");
  std::string why;
  // The application's file has five entries: EEG1, EEG2, EMG, Score and BIO.
  ASSERT_TRUE(baseline_fixture::WriteApplicationBaseline(path, 4, 100.0, 50.0, 2.0, &why)) << why;
  // Two conditions, so condition 1 uses channel 1 and shows "EEG2".
  rules_.AddRule(RuleWith("two", 2));
  ScoreRuleSetPanel* set = MakeSetPanel();
  set->SelectRule(0);
  // Records message boxes instead of showing them, so the successful open can be checked to show
  // none.
  jex::test::MessageBoxRecorder boxes;

  // Types the path and opens it with the Open button, as a user would.
  set->GetFileCtrl()->SetValue(path);
  Click(set->GetButton(ScoreRuleSetPanel::ID_OPEN));
  EXPECT_EQ(boxes.shown().size(), 0u);
  EXPECT_EQ(set->GetBaselineFile(), path);
  // The rule panel keeps the file's channel names apart from the live ones given to the set panel.
  const std::vector<wxString>& inFile = set->GetRulePanel()->GetBaselineChannelNames();
  ASSERT_GE(inFile.size(), 4u);
  EXPECT_EQ(inFile[3], "Score");
  ScoreRuleAtomPanel* condition = set->GetRulePanel()->GetConditionPanel(1)->GetAtomPanel();
  EXPECT_EQ(condition->GetBaselineFile(), path);
  EXPECT_EQ(condition->GetChannelBox()->GetCount(), 3u);  // the live channels, not the file's
  // The condition's channel choice is unchanged by the open.
  EXPECT_EQ(condition->GetChannelName(), "EEG2");

  // A file no reader opens is reported; the choices stay.
  set->SetBaselineFile(dir.File("missing.edf"));
  // A file that cannot be opened gives exactly one message box.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].message.Find("cannot be read"), wxNOT_FOUND);
  EXPECT_EQ(condition->GetChannelBox()->GetCount(), 3u);
  // The unreadable path stays in the field after the failed open.
  EXPECT_EQ(set->GetFileCtrl()->GetValue(), dir.File("missing.edf"));
}

}  // namespace
