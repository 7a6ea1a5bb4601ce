// A panel of mutually exclusive radio buttons in a grid, selected by the
// buttons' window ids; the panel keeps at most one of them on. (GTK cannot
// turn a radio button off by itself: the buttons share one native group with
// a hidden button that is switched on when none of them may be.)
//
// When the user selects a button, the panel first hands its own
// wxEVT_RADIOBUTTON (id: the panel's, object: the panel) to its handler, then
// checks that button alone, and then the button's own event (id: the button's)
// goes on to the parent. Receivers call GetSelection.
#pragma once

#include <vector>
#include <wx/event.h>
#include <wx/panel.h>

class wxFlexGridSizer;
class wxRadioButton;

struct RadioEntry {
  int id;
  wxRadioButton* button;
};

// Checks the button of the selected id and unchecks all others.
class RadioEvtHandler : public wxEvtHandler {
 public:
  void Add(const RadioEntry& entry) { entries_.push_back(entry); }
  void Clear() { entries_.clear(); }
  void OnSelected(wxCommandEvent& event);

 private:
  std::vector<RadioEntry> entries_;
};

class RadioButtons : public wxPanel {
 public:
  RadioButtons(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, int count = 0, const wxString labels[] = nullptr, int columns = 1,
               long style = wxTAB_TRAVERSAL, const wxString& name = "RadioButtons");
  ~RadioButtons() override;

  // Adds a button; with id -1 the toolkit chooses its id. Returns the button.
  wxRadioButton* AddButton(const wxString& label, wxWindowID id = wxID_ANY);
  // Takes effect at the next layout; at least 1.
  void SetColumns(int columns);

  // The window id of the selected button; -1 before any button was selected.
  int GetSelection() const;
  // Checks the button with this id and unchecks every other one; posts nothing.
  // An id no button has unchecks all and keeps the remembered selection.
  void SetSelection(int id);

  const std::vector<RadioEntry>& GetEntries() const { return entries_; }

 private:
  void OnButtonSelected(wxCommandEvent& event);

  wxFlexGridSizer* grid_;
  wxRadioButton* none_;  // hidden; on while no button is
  RadioEvtHandler handler_;
  std::vector<RadioEntry> entries_;
  wxRadioButton* selected_ = nullptr;
};
