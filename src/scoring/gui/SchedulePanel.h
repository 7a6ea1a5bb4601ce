// The schedule editor: the PC schedule of the running rule set as a grid of
// time ranges and actions, with buttons to add, edit, remove and clear
// entries and to save and load the schedule as a "*.sched" file.
//
// It edits the rule set's own schedule, every change under the rule set's
// lock, so the next epoch sees it. A file that cannot be loaded leaves the
// schedule as it was, and a failed save is reported; both say why.
#pragma once

#include <wx/panel.h>

#include <vector>

class ScheduleEntryEditDialog;
class ScoreRuleSet;
class wxGrid;

class SchedulePanel : public wxPanel {
 public:
  enum ControlId { ID_ADD = 0, ID_EDIT = 1, ID_REMOVE = 2, ID_CLEAR = 3, ID_SAVE = 4, ID_LOAD = 5 };

  SchedulePanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                const wxString& name = "SchedulePanel");
  ~SchedulePanel() override;

  // The rule set whose schedule is edited (not owned; null: none).
  void SetSchedule(ScoreRuleSet* rules);
  ScoreRuleSet* GetSchedule() const { return rules_; }
  // The actions' names in action order ("Use Rules", "On", "Off").
  void SetActionNames(int count, const wxString* names);
  // The grid shows the schedule as it is now.
  void RefreshGrid();
  // The grid's text for an action: its name, or "Unknown (n)".
  wxString ActionName(int action) const;

  // The buttons' steps.
  void AddEntry();
  void EditEntry();
  void RemoveSelectedEntries();
  void ClearEntries();
  void SaveSchedule();
  void LoadSchedule();

  wxGrid* GetGrid() const { return grid_; }
  ScheduleEntryEditDialog* GetDialog();

 private:
  void OnButton(wxCommandEvent& event);
  // Asks a yes/no question; true for yes.
  bool Confirm(const wxString& question);
  void Tell(const wxString& message);
  // A "*.sched" file from the file selector; empty when cancelled.
  wxString AskFile(const wxString& message, int flags);

  ScoreRuleSet* rules_ = nullptr;
  std::vector<wxString> actionNames_;
  wxGrid* grid_;
  ScheduleEntryEditDialog* dialog_ = nullptr;
  bool actionNamesGiven_ = false;
};
