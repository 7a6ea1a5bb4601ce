/*
 * Edits one schedule entry through start and end date-time controls, a duration in minutes and an
 * action chosen by name. Two buttons derive the end from the duration, or the duration from the
 * end. SetActionNames fills the action list and must come before SetEntry, which selects an action
 * only within that list. GetEntry reads the controls back into a ScheduleEntry. The edit dialog
 * hosts one such panel with Ok and Cancel.
 */
#include "scoring/gui/ScheduleEntryPanel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "plot/widgets/DateTimeCtrl.h"

ScheduleEntryPanel::ScheduleEntryPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* startBox = new wxStaticBoxSizer(wxVERTICAL, this, "Start Time");
  start_ = new wxDateTimeCtrl(startBox->GetStaticBox(), "wxDateTimeCtrl");
  startBox->Add(start_, 1, wxEXPAND, 0);
  auto* endBox = new wxStaticBoxSizer(wxVERTICAL, this, "End Time");
  end_ = new wxDateTimeCtrl(endBox->GetStaticBox(), "wxDateTimeCtrl");
  endBox->Add(end_, 1, wxEXPAND, 0);
  auto* times = new wxBoxSizer(wxHORIZONTAL);
  times->Add(startBox, 1, wxEXPAND, 0);
  times->Add(endBox, 1, wxEXPAND, 0);

  auto* other = new wxStaticBoxSizer(wxVERTICAL, this, "Other Settings");
  wxWindow* box = other->GetStaticBox();
  // The spin range 0..kMaxDurationMinutes keeps an end derived from the duration at or after the
  // start.
  duration_ = new wxSpinCtrl(box, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                             kMaxDurationMinutes, 0, "wxSpinCtrl");
  action_ = new wxComboBox(box, wxID_ANY, "No Actions", wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                           wxDefaultValidator, "comboBox");
  auto* byDuration = new wxButton(box, ID_END_BY_DURATION, "Set End Time by Duration");
  auto* byEnd = new wxButton(box, ID_DURATION_BY_END, "Set Duration by End Time");
  // Four columns with gaps of 4: the eight cells make two rows, and the spacers fill out the
  // action row.
  auto* grid = new wxFlexGridSizer(4, 4, 4);
  grid->Add(new wxStaticText(box, wxID_ANY, "Duration (min)"), 0, wxALIGN_CENTER_VERTICAL, 0);
  grid->Add(duration_, 0, 0, 0);
  grid->Add(byDuration, 0, 0, 0);
  grid->Add(byEnd, 0, 0, 0);
  grid->Add(new wxStaticText(box, wxID_ANY, "Action"), 0, wxALIGN_CENTER_VERTICAL, 0);
  grid->Add(action_, 0, 0, 0);
  grid->AddSpacer(0);
  grid->AddSpacer(0);
  other->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  // Tab reads the grid row by row: the action is on the second row.
  action_->MoveAfterInTabOrder(byEnd);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(times, 0, wxEXPAND | wxALL, 0);
  column->Add(other, 0, wxEXPAND | wxALL, 0);
  SetSizerAndFit(column);

  // One handler serves both buttons and tells them apart by ID.
  for (wxButton* button : {byDuration, byEnd}) button->Bind(wxEVT_BUTTON, &ScheduleEntryPanel::OnButton, this);
}

ScheduleEntry ScheduleEntryPanel::GetEntry() const {
  int action = action_->GetSelection();
  // With nothing selected, typed text is matched exactly and case-sensitively against the names;
  // no match leaves wxNOT_FOUND as the action.
  if (action == wxNOT_FOUND) action = action_->FindString(action_->GetValue(), true);
  return ScheduleEntry(start_->GetValue(), end_->GetValue(), action);
}

void ScheduleEntryPanel::SetEntry(const ScheduleEntry& entry) {
  start_->SetValue(entry.Start);
  end_->SetValue(entry.End);
  // An action outside the named list leaves the current selection as it is.
  if (entry.Action >= 0 && entry.Action < actionCount_) action_->SetSelection(entry.Action);
}

void ScheduleEntryPanel::SetActionNames(int count, const wxString* names) {
  // Null names give an empty list whatever the count, and a negative count counts as none.
  actionCount_ = names ? std::max(count, 0) : 0;
  action_->Clear();
  for (int i = 0; i < actionCount_; ++i) action_->Append(names[i]);
  // The first name is selected so that GetEntry has an action before the user chooses one.
  if (actionCount_ > 0) action_->SetSelection(0);
}

void ScheduleEntryPanel::SetEndByDuration() {
  end_->SetValue(start_->GetValue() + wxTimeSpan::Minutes(duration_->GetValue()));
}

void ScheduleEntryPanel::SetDurationByEnd() {
  const wxLongLong milliseconds = (end_->GetValue() - start_->GetValue()).GetMilliseconds();
  // Example: 5,459,000 ms become 5459 s and then 90 min; an end before the start gives a negative
  // count, clamped to 0 below, as anything over the spin's maximum is clamped to it.
  const long long minutes = milliseconds.GetValue() / 1000 / 60;  // both truncate toward zero
  duration_->SetValue(static_cast<int>(std::clamp<long long>(minutes, 0, kMaxDurationMinutes)));
}

void ScheduleEntryPanel::OnButton(wxCommandEvent& event) {
  // Every other ID derives the duration; only the two buttons are bound to this handler.
  if (event.GetId() == ID_END_BY_DURATION)
    SetEndByDuration();
  else
    SetDurationByEnd();
}

ScheduleEntryEditDialog::ScheduleEntryEditDialog(wxWindow* parent)
    : GenericDialog(parent, wxID_ANY, "Edit Schedule Entry", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                    "ScheduleEntryEditDialog") {
  panel_ = new ScheduleEntryPanel(this, "ScheduleEntryPanel");
  SetPanel(panel_);
  AddButton(wxID_OK, "Ok");
  AddButton(wxID_CANCEL, "Cancel");
}
