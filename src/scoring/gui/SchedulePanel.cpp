/*
 * Shows a rule set's schedule in a read-only three-column grid and changes it through six buttons,
 * which OnButton dispatches by their ControlId. Each change is made on the schedule from
 * GetSchedule while the rule set's lock is held. The grid is filled from CopySchedule, and
 * RefreshGrid rebuilds every row after each action, whether it succeeded or not. The entry dialog
 * is built on first use by GetDialog and keeps its state between uses; action names given before
 * it exists are kept here and handed to it when it is made. Without a rule set the actions change
 * nothing and the grid stays empty.
 */
#include "scoring/gui/SchedulePanel.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <functional>

#include "core/util/Utf8String.h"
#include "core/widgets/GridTab.h"
#include "platform/modal/ModalSeam.h"
#include "scoring/ScheduleFile.h"
#include "scoring/ScoreRuleSet.h"
#include "scoring/gui/ScheduleEntryPanel.h"

namespace {

// Month/day/two-digit year, then 24-hour hours and minutes; the start and end columns both use it.
constexpr const char* kTimeFormat = "%m/%d/%y %H:%M";

// All three fields are compared, so an edit that is confirmed unchanged writes nothing and reports
// nothing.
bool SameEntry(const ScheduleEntry& a, const ScheduleEntry& b) {
  return a.Start == b.Start && a.End == b.End && a.Action == b.Action;
}

// Why the schedule refused an entry.
wxString RefusalOf(const ScheduleEntry& entry) {
  // The action is checked first, so a bad action is named even when the times are bad too; any
  // other refusal is put down to the times.
  if (!IsValidScheduleAction(entry.Action)) return "Choose one of the actions for the entry.";
  return "The entry's start or end is not a valid date and time.";
}

}  // namespace

SchedulePanel::SchedulePanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                             const wxString& name)
    : wxPanel(parent, id, position, size, style, name) {
  // The grid and the controls box are made children of this static box rather than of the panel.
  auto* outer = new wxStaticBoxSizer(wxHORIZONTAL, this, "PC Schedule");
  wxWindow* outerBox = outer->GetStaticBox();
  grid_ = new wxGrid(outerBox, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
  // Starts with no rows; RefreshGrid appends one per schedule entry.
  grid_->CreateGrid(0, 3, wxGrid::wxGridSelectCells);
  const int widths[] = {150, 150, 100};
  const char* labels[] = {"Start Time", "End Time", "Action"};
  for (int c = 0; c < 3; ++c) {
    grid_->SetColSize(c, widths[c]);
    grid_->SetColLabelValue(c, labels[c]);
  }
  grid_->EnableEditing(false);  // entries change through the dialog only
  jex::widgets::LetTabLeaveGrid(grid_);
  outer->Add(grid_, 1, wxEXPAND | wxALL, 0);

  auto* controls = new wxStaticBoxSizer(wxVERTICAL, outerBox, "Controls");
  const std::pair<int, const char*> buttons[] = {{ID_ADD, "Add"},     {ID_REMOVE, "Remove"}, {ID_EDIT, "Edit"},
                                                 {ID_CLEAR, "Clear"}, {ID_SAVE, "Save"},     {ID_LOAD, "Load"}};
  // Each button's id is the ControlId that OnButton switches on, so the ids in this table and the
  // enum must agree.
  for (const auto& [buttonId, label] : buttons) {
    auto* button = new wxButton(controls->GetStaticBox(), buttonId, label, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    button->Bind(wxEVT_BUTTON, &SchedulePanel::OnButton, this);
    controls->Add(button, 0, wxEXPAND, 0);
  }
  // Off the box's edges: the toolkit draws the inner box a pixel further in.
  outer->Add(controls, 0, wxRIGHT | wxBOTTOM, 2);
  SetSizer(outer);
}

// Made at its first use, with the action names given so far: its date and
// time controls are slow to build and most runs never edit the schedule.
ScheduleEntryEditDialog* SchedulePanel::GetDialog() {
  if (!dialog_) {
    dialog_ = new ScheduleEntryEditDialog(this);
    // When SetActionNames has not yet been called, the new dialog keeps the names it was built
    // with.
    if (actionNamesGiven_)
      dialog_->GetEntryPanel()->SetActionNames(static_cast<int>(actionNames_.size()), actionNames_.data());
  }
  return dialog_;
}

SchedulePanel::~SchedulePanel() = default;

void SchedulePanel::SetSchedule(ScoreRuleSet* rules) {
  rules_ = rules;
  RefreshGrid();
}

void SchedulePanel::SetActionNames(int count, const wxString* names) {
  actionNames_.clear();
  // A negative count gives an empty list, so every action then shows as "Unknown (n)"; null names
  // give count empty strings, so with count 3 actions 0 to 2 show as blank text.
  for (int i = 0; i < std::max(count, 0); ++i) actionNames_.push_back(names ? names[i] : wxString());
  actionNamesGiven_ = true;
  // An existing dialog takes the new names at once; RefreshGrid then rewrites the Action column
  // with them.
  if (dialog_) dialog_->GetEntryPanel()->SetActionNames(static_cast<int>(actionNames_.size()), actionNames_.data());
  RefreshGrid();
}

// With three names, action 2 gives the third name, while 3 gives "Unknown (3)" and -1 gives
// "Unknown (-1)".
wxString SchedulePanel::ActionName(int action) const {
  if (action >= 0 && static_cast<size_t>(action) < actionNames_.size())
    return actionNames_[static_cast<size_t>(action)];
  return wxString::Format("Unknown (%d)", action);
}

void SchedulePanel::RefreshGrid() {
  // Every row is deleted first, so a null rule set leaves the grid empty and stale rows never
  // survive a shorter schedule.
  if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
  if (rules_) {
    // The rows are filled from this copy, so the live schedule is not read while the grid is
    // written.
    const ScheduleEntryArray schedule = rules_->CopySchedule();
    grid_->AppendRows(static_cast<int>(schedule.GetCount()));
    for (size_t i = 0; i < schedule.GetCount(); ++i) {
      const int row = static_cast<int>(i);
      const ScheduleEntry& entry = schedule[i];
      grid_->SetCellValue(row, 0, entry.Start.Format(kTimeFormat));
      grid_->SetCellValue(row, 1, entry.End.Format(kTimeFormat));
      grid_->SetCellValue(row, 2, ActionName(entry.Action));
      for (int c = 0; c < 3; ++c) grid_->SetCellAlignment(row, c, wxALIGN_CENTRE, wxALIGN_BOTTOM);
    }
  }
  Layout();
  Refresh();
}

bool SchedulePanel::Confirm(const wxString& question) {
  return jex::modal::AskBeforeLoss(question, "Are you sure?", wxICON_EXCLAMATION, this);
}

void SchedulePanel::Tell(const wxString& message) {
  jex::modal::MessageBox(message, "PC Schedule", wxOK | wxICON_EXCLAMATION, this);
}

void SchedulePanel::AddEntry() {
  // The dialog opens as it was last left.
  ScheduleEntryEditDialog* dialog = GetDialog();
  // The entry is read from the panel only after OK; a cancel, or no rule set, leaves the schedule
  // as it was.
  if (jex::modal::ShowModal(dialog) != wxID_OK || !rules_) return;
  const ScheduleEntry entry = dialog->GetEntryPanel()->GetEntry();
  bool added = false;
  {
    cpMutexLocker locker(rules_->GetLock());
    added = rules_->GetSchedule().Insert(entry, 1);
  }
  // Insert's result alone decides the message; RefusalOf gives the reason from the entry itself.
  if (!added) Tell("The entry was not added. " + RefusalOf(entry));
  RefreshGrid();
}

void SchedulePanel::EditEntry() {
  const wxArrayInt rows = grid_->GetSelectedRows();
  if (rows.empty() || !rules_) return;
  // When several rows are selected, only the lowest is edited.
  const int row = *std::min_element(rows.begin(), rows.end());
  const ScheduleEntryArray schedule = rules_->CopySchedule();
  // A selected row past the end of the current schedule returns without opening the dialog.
  if (row < 0 || static_cast<size_t>(row) >= schedule.GetCount()) return;
  const ScheduleEntry old = schedule[static_cast<size_t>(row)];
  ScheduleEntryEditDialog* dialog = GetDialog();
  ScheduleEntryPanel* panel = dialog->GetEntryPanel();
  panel->SetEntry(old);
  // The duration is recomputed from the entry so it does not carry over from the last use; a
  // 90-minute entry shows 90, a 150-minute one shows the cap of 100.
  panel->SetDurationByEnd();
  if (jex::modal::ShowModal(dialog) != wxID_OK) return;
  const ScheduleEntry entry = panel->GetEntry();
  if (SameEntry(entry, old)) return;
  bool replaced = false;
  {
    cpMutexLocker locker(rules_->GetLock());
    // The row index is the one the entry was read from before the dialog opened.
    replaced = rules_->GetSchedule().ReplaceAt(static_cast<size_t>(row), entry);
  }
  if (!replaced) Tell("The entry was not changed. " + RefusalOf(entry));
  RefreshGrid();
}

void SchedulePanel::RemoveSelectedEntries() {
  if (!rules_) return;
  wxArrayInt rows = grid_->GetSelectedRows();
  // The question is asked only when rows are selected; answering no leaves the schedule unchanged.
  if (rows.empty() || !Confirm("Delete Selected?")) return;
  // From the highest row down, whatever order they were selected in, so that
  // no removal shifts a row still to be removed.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  // Duplicates are dropped after sorting so no row is removed twice: {2, 5, 2} becomes {5, 2}.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  {
    cpMutexLocker locker(rules_->GetLock());
    ScheduleEntryArray& schedule = rules_->GetSchedule();
    for (int row : rows)
      if (row >= 0) schedule.RemoveAt(static_cast<size_t>(row));
  }
  // The old selection's row numbers no longer match the shortened schedule.
  grid_->ClearSelection();
  RefreshGrid();
}

void SchedulePanel::ClearEntries() {
  if (!rules_ || !Confirm("Clear ENTIRE Schedule?")) return;
  {
    cpMutexLocker locker(rules_->GetLock());
    rules_->GetSchedule().DeleteAll();
  }
  RefreshGrid();
}

wxString SchedulePanel::AskFile(const wxString& message, int flags) {
  // Offers the default schedule file name and filters on the "sched" extension.
  return jex::modal::FileSelector(message, wxEmptyString, kDefaultScheduleFileName, "sched", "*.sched", flags, this);
}

void SchedulePanel::SaveSchedule() {
  // An existing file is replaced only after the user agreed (Return keeps it).
  const wxString path = AskFile("Save Schedule", wxFD_SAVE);
  // The path is asked for first, so without a rule set the selector still opens, and then nothing
  // is saved.
  if (path.empty() || !rules_ || !jex::modal::AskToReplaceFile(path, this)) return;
  std::string error;
  // The rule set writes the file and fills error when it fails; that text follows the message.
  if (!rules_->SaveSchedule(jex::utf8::FromWx(path), &error))
    Tell("The schedule was not saved. " + jex::utf8::ToWx(error));
  RefreshGrid();
}

void SchedulePanel::LoadSchedule() {
  const wxString path = AskFile("Load Schedule", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (path.empty() || !rules_) return;
  std::string error;
  // The rule set reads the file itself; the grid is redrawn whether or not the load succeeded.
  if (!rules_->LoadSchedule(jex::utf8::FromWx(path), &error))
    Tell("The schedule was not loaded; the current one is kept. " + jex::utf8::ToWx(error));
  RefreshGrid();
}

// Ids outside the enum fall through to default and are ignored.
void SchedulePanel::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_ADD: AddEntry(); break;
    case ID_EDIT: EditEntry(); break;
    case ID_REMOVE: RemoveSelectedEntries(); break;
    case ID_CLEAR: ClearEntries(); break;
    case ID_SAVE: SaveSchedule(); break;
    case ID_LOAD: LoadSchedule(); break;
    default: break;
  }
}
