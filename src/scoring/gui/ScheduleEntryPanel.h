// The content of the "Edit Schedule Entry" dialog: an entry's start and end
// (date and time each), a duration in minutes that can set the end or be
// set from it, and the entry's action; and the dialog itself.
#pragma once

#include <wx/panel.h>

#include <vector>

#include "core/widgets/GenericDialog.h"
#include "scoring/ScheduleEntry.h"

class wxComboBox;
class wxDateTimeCtrl;
class wxSpinCtrl;

class ScheduleEntryPanel : public wxPanel {
 public:
  enum ControlId { ID_END_BY_DURATION = 0, ID_DURATION_BY_END = 1 };
  static constexpr int kMaxDurationMinutes = 100;

  explicit ScheduleEntryPanel(wxWindow* parent, const wxString& name = "panel");

  // Start and end from the two editors; the action is the chosen name's
  // index (a typed name counts when it is one of the names; else -1).
  ScheduleEntry GetEntry() const;
  // Shows the entry; its action is chosen only when it has a name.
  void SetEntry(const ScheduleEntry& entry);
  // The actions' names in action order; the first is chosen.
  void SetActionNames(int count, const wxString* names);

  // "Set End Time by Duration": end = start + the duration.
  void SetEndByDuration();
  // "Set Duration by End Time": whole minutes from start to end, kept within 0 to 100.
  void SetDurationByEnd();

  wxDateTimeCtrl* GetStartEditor() const { return start_; }
  wxDateTimeCtrl* GetEndEditor() const { return end_; }
  wxComboBox* GetActionBox() const { return action_; }
  wxSpinCtrl* GetDurationCtrl() const { return duration_; }

 private:
  void OnButton(wxCommandEvent& event);

  wxDateTimeCtrl* start_;
  wxDateTimeCtrl* end_;
  wxComboBox* action_;
  wxSpinCtrl* duration_;
  int actionCount_ = 0;
};

class ScheduleEntryEditDialog : public GenericDialog {
 public:
  explicit ScheduleEntryEditDialog(wxWindow* parent);
  ScheduleEntryPanel* GetEntryPanel() const { return panel_; }

 private:
  ScheduleEntryPanel* panel_;
};
