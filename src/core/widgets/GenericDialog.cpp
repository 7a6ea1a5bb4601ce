/*
 * Stacks a stretching slot for one panel above a centred row of buttons. SetPanel and AddButton
 * change those parts and then call Resize, which fits the dialog to the sizers' minimum plus 20 by
 * 30. Each button AddButton makes is bound to OnButton and listed by id in buttons_, which
 * GetButton searches and the destructor unbinds.
 */
#include "core/widgets/GenericDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

GenericDialog::GenericDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {
  main_ = new wxBoxSizer(wxVERTICAL);
  panelSizer_ = new wxBoxSizer(wxHORIZONTAL);
  buttonRow_ = new wxBoxSizer(wxHORIZONTAL);
  main_->Add(panelSizer_, 1, wxEXPAND | wxALL, 0);
  main_->Add(buttonRow_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
  SetSizer(main_);
}

GenericDialog::~GenericDialog() {
  // The buttons are the dialog's children and still exist here, since the base class destroys them
  // only after this body.
  for (const Entry& entry : buttons_) entry.button->Unbind(wxEVT_BUTTON, &GenericDialog::OnButton, this);
  buttons_.clear();
}

wxWindow* GenericDialog::SetPanel(wxWindow* panel) {
  wxWindow* previous = panel_;
  if (previous) panelSizer_->Detach(previous);
  panel_ = panel;
  if (panel_) {
    if (panel_->GetParent() != this) panel_->Reparent(this);
    panelSizer_->Add(panel_, 1, wxEXPAND | wxALL, 0);
  }
  Resize();
  return previous;
}

wxButton* GenericDialog::AddButton(wxWindowID id, const wxString& label) {
  auto* button = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  buttonRow_->Add(button, 0, 0, 0);
  // The stored id is the button's own, so one made with wxID_ANY is listed under its generated id;
  // with duplicate ids GetButton finds the first added.
  buttons_.push_back({button->GetId(), button});
  button->Bind(wxEVT_BUTTON, &GenericDialog::OnButton, this);
  Resize();
  return button;
}

wxButton* GenericDialog::GetButton(wxWindowID id) const {
  for (const Entry& entry : buttons_)
    if (entry.id == id) return entry.button;
  return nullptr;
}

void GenericDialog::OnButton(wxCommandEvent& event) {
  if (IsModal())
    EndModal(event.GetId());
  else
    Hide();
}

void GenericDialog::Resize() {
  const wxSize minimum = main_->GetMinSize();
  // A sizer minimum of 300 x 200 gives a dialog of 320 x 230.
  SetSize(minimum.x + 20, minimum.y + 30);
  Layout();
}
