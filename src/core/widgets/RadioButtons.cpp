/*
 * Builds a grid panel of radio buttons that all join one native group started by a hidden button.
 * Its own list of the buttons serves lookups and SetSelection, and a RadioEvtHandler keeps a copy
 * of that list to uncheck the other buttons after each click. The current choice is held in
 * selected_, which clicks set through OnButtonSelected and which SetSelection sets directly.
 */
#include "core/widgets/RadioButtons.h"

#include <algorithm>
#include <wx/radiobut.h>
#include <wx/sizer.h>

void RadioEvtHandler::OnSelected(wxCommandEvent& event) {
  // Example: with buttons 101, 102 and 103 and a click on 102, only 102 stays checked; buttons
  // that share an id are all checked.
  for (const RadioEntry& entry : entries_) entry.button->SetValue(entry.id == event.GetId());
}

RadioButtons::RadioButtons(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int count,
                           const wxString labels[], int columns, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  // A column count of zero or less becomes one.
  grid_ = new wxFlexGridSizer(std::max(1, columns));
  SetSizer(grid_);
  // Starts the native group, so it is the one on at first.
  none_ = new wxRadioButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                            wxDefaultValidator, "noneRadioButton");
  none_->Hide();
  // A null label array adds no buttons, whatever `count` says.
  for (int i = 0; labels && i < count; ++i) AddButton(labels[i], wxID_ANY);
}

RadioButtons::~RadioButtons() {
  // The lists and bindings are dropped and the buttons are detached from the sizer; the buttons
  // themselves are destroyed later as children of the panel.
  handler_.Clear();
  for (const RadioEntry& entry : entries_) {
    entry.button->Unbind(wxEVT_RADIOBUTTON, &RadioButtons::OnButtonSelected, this);
    grid_->Detach(entry.button);
  }
  entries_.clear();
}

wxRadioButton* RadioButtons::AddButton(const wxString& label, wxWindowID id) {
  // Joins the group the hidden button started.
  auto* button =
      new wxRadioButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "radioButton");
  grid_->Add(button, 0, wxEXPAND | wxALL, 0);
  // The id is read from the created button, so with wxID_ANY the entry holds the id the toolkit
  // assigned, which is the value GetSelection later returns.
  const RadioEntry entry{button->GetId(), button};
  entries_.push_back(entry);
  handler_.Add(entry);
  button->Bind(wxEVT_RADIOBUTTON, &RadioButtons::OnButtonSelected, this);
  return button;
}

void RadioButtons::SetColumns(int columns) { grid_->SetCols(std::max(1, columns)); }

int RadioButtons::GetSelection() const { return selected_ ? selected_->GetId() : wxID_ANY; }

void RadioButtons::SetSelection(int id) {
  bool found = false;
  for (const RadioEntry& entry : entries_) {
    const bool match = entry.id == id;
    entry.button->SetValue(match);
    if (match) {
      selected_ = entry.button;
      found = true;
    }
  }
  if (!found) none_->SetValue(true);
}

void RadioButtons::OnButtonSelected(wxCommandEvent& event) {
  // This is recorded before the panel's own event goes out, so its receivers already get the new
  // id from GetSelection; with duplicate ids the last matching button wins.
  for (const RadioEntry& entry : entries_)
    if (entry.id == event.GetId()) selected_ = entry.button;

  wxCommandEvent own(wxEVT_RADIOBUTTON, GetId());
  own.SetEventObject(this);
  // ProcessEvent runs the panel's handlers at once, before the other buttons are unchecked below.
  GetEventHandler()->ProcessEvent(own);

  handler_.OnSelected(event);
  event.Skip();  // the button's own event goes on to the parent
}
