// A dialog that hosts one panel above a row of buttons. A click on any added
// button ends the modal loop with the button's id when the dialog is shown
// modally (through jex::modal::ShowModal), and hides it otherwise. The dialog
// sizes itself to its contents plus 20 x 30 after each change.
#pragma once

#include <vector>
#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;

class GenericDialog : public wxDialog {
 public:
  GenericDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = "GenericDialog");
  ~GenericDialog() override;

  // Moves `panel` into the dialog (may be null) and returns the panel it
  // replaces, which is detached, not destroyed.
  wxWindow* SetPanel(wxWindow* panel);
  wxWindow* GetPanel() const { return panel_; }

  wxButton* AddButton(wxWindowID id, const wxString& label);
  wxButton* GetButton(wxWindowID id) const;

 private:
  struct Entry {
    int id;
    wxButton* button;
  };
  void OnButton(wxCommandEvent& event);
  void Resize();

  wxWindow* panel_ = nullptr;
  wxBoxSizer* main_;
  wxBoxSizer* panelSizer_;
  wxBoxSizer* buttonRow_;
  std::vector<Entry> buttons_;
};
