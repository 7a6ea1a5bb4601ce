// The rule-set editor: the rules of the running rule set listed by name,
// buttons to add, remove and clear rules, the rule editor for the chosen
// rule and the baseline file that the condition editors analyse.
//
// It edits the rule set's own rule list in place, every change under the
// rule set's lock, so a change takes effect at the next epoch and never
// meets an evaluation halfway. A rule is taken out of the editor before it
// is deleted; whoever else replaces the rules hands them over again with
// SetRules.
#pragma once

#include <wx/panel.h>

#include <vector>

class ScoreRulePanel;
class ScoreRuleSet;
class wxButton;
class wxFileTextCtrl;
class wxListBox;

class ScoreRuleSetPanel : public wxPanel {
 public:
  enum ControlId {
    ID_ADD_RULE = 0,
    ID_REMOVE_RULE = 1,  // "Remove Last": removes the chosen rule
    ID_CLEAR_RULES = 2,
    ID_RULE_LIST = 3,
    ID_RULE_EDITOR = 4,
    ID_BASELINE_FILE = 5,
    ID_OPEN = 6,
  };

  // `rules` (not owned; null: none) is the live rule set; `channelNames` the
  // acquisition channels a condition can be on, in channel order.
  ScoreRuleSetPanel(wxWindow* parent, ScoreRuleSet* rules, const wxString* channelNames, int channelCount,
                    wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = "ScoreRuleSetPanel");
  ~ScoreRuleSetPanel() override;

  // Lists the rule set's rules; no rule is shown.
  void SetRules(ScoreRuleSet* rules);
  ScoreRuleSet* GetRules() const { return rules_; }
  // "Clear ALL": deletes every listed rule (the first rule stays).
  void ClearRules();
  // Opens the baseline for the condition editors and shows its path.
  void SetBaselineFile(const wxString& path);
  const wxString& GetBaselineFile() const { return baselineFile_; }
  // The condition editors show their conditions' last values (every 500 ms).
  void RefreshValues();

  // The buttons' and the list's steps.
  void AddRule();
  void RemoveSelectedRule();
  void SelectRule(int index);

  wxListBox* GetRuleList() const { return list_; }
  ScoreRulePanel* GetRulePanel() const { return rulePanel_; }
  wxFileTextCtrl* GetFileCtrl() const { return file_; }
  // The button of a ControlId (null for an id of no button).
  wxButton* GetButton(int id) const;

 private:
  void OnButton(wxCommandEvent& event);
  void OnSelect(wxCommandEvent& event);
  void OnRuleChanged();
  void OnFileChosen();

  ScoreRuleSet* rules_ = nullptr;
  wxString baselineFile_;
  wxListBox* list_;
  ScoreRulePanel* rulePanel_;
  wxFileTextCtrl* file_;
  std::vector<wxButton*> buttons_;
};
