// The rule editor: one scoring rule's name, score and conditions, each
// condition in a condition editor with its baseline view. The condition
// editors are kept from rule to rule (the spare ones hidden), so their
// number is the most conditions shown so far. Every change is made under the
// edit lock and announced with wxEVT_COMMAND_VALUE_CHANGED (the panel's id).
// The panel scrolls when its conditions need more room than it has, by its
// scroll bars or by the wheel anywhere over it (a plot keeps its own); its
// controls are on one content panel, which it scrolls as a whole.
#pragma once

#include <wx/scrolwin.h>

#include <vector>

#include "core/util/cpMutex.h"

class ScoreRule;
class ScoreRuleAtomWithBaselinePanel;
class wxBoxSizer;
class wxButton;
class wxComboBox;
class wxPanel;
class wxTextCtrl;

class ScoreRulePanel : public wxScrolledWindow {
 public:
  static constexpr int kWindowId = 4;
  enum ControlId {
    ID_ADD_CONDITION = 1000,
    ID_REMOVE_CONDITION = 1001,
    ID_CLEAR_CONDITIONS = 1002,
    ID_SCORE = 1003,
    ID_NAME = 1004,
  };
  // The score codes of the score list, in its order.
  static constexpr int kScoreChoices = 6;
  static int ScoreOfChoice(int index);
  static int ChoiceOfScore(int score);

  explicit ScoreRulePanel(wxWindow* parent, const wxString& name = "ScoreRulePanel",
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~ScoreRulePanel() override;

  // Shows a rule (not owned) and enables the panel; null disables it.
  void SetRule(ScoreRule* rule);
  ScoreRule* GetRule() const { return rule_; }
  // The lock every change of the rule and its conditions is made under (the
  // rule set's, which evaluation holds); null: none.
  void SetEditLock(cpMutex* lock);
  // The live channels every condition editor offers.
  void SetChannelNames(int count, const wxString* names);
  // Hands the baseline file to every condition editor (while a rule is shown).
  void SetBaselineFile(const wxString& path);
  // Keeps the baseline file, lists its channels (GetBaselineChannelNames)
  // and hands it to the condition editors; the channel choices stay the live
  // ones. False, and the user told why, when the file cannot be read.
  bool OpenBaseline(const wxString& path);
  const wxString& GetBaselineFile() const { return baselineFile_; }
  const std::vector<wxString>& GetBaselineChannelNames() const { return baselineChannels_; }
  // Every condition editor shows its condition's last value and truth.
  void RefreshValues();

  // The buttons' steps.
  void AddCondition();
  void RemoveLastCondition();
  void ClearConditions();

  size_t GetConditionPanelCount() const { return panels_.size(); }
  ScoreRuleAtomWithBaselinePanel* GetConditionPanel(size_t index) const { return panels_.at(index); }
  wxComboBox* GetScoreBox() const { return score_; }
  wxTextCtrl* GetNameCtrl() const { return name_; }

 private:
  void OnButton(wxCommandEvent& event);
  void OnScore(wxCommandEvent& event);
  void OnName(wxCommandEvent& event);
  void HideConditionPanels();
  // Shows condition i of the rule in panel i, made when there is none yet.
  void ShowCondition(uint32_t index);
  void Changed(bool relayout);
  // Lays the conditions out and lets the scroll bars follow.
  void Relayout();

  // The rule is changed only under the edit lock (the engine's scoring thread
  // scores with it under the same lock); the GUI thread, its only writer, reads it without.
  ScoreRule* rule_ JEX_PT_GUARDED_BY(editLock_) = nullptr;
  cpMutex* editLock_ = nullptr;
  const ScoreRule& Shown() const JEX_NO_THREAD_SAFETY_ANALYSIS;
  std::vector<ScoreRuleAtomWithBaselinePanel*> panels_;
  std::vector<wxString> channelNames_;
  std::vector<wxString> baselineChannels_;
  wxString baselineFile_;
  wxPanel* content_;  // every control, the spare condition editors included
  wxComboBox* score_;
  wxTextCtrl* name_;
  wxBoxSizer* conditions_;
};
