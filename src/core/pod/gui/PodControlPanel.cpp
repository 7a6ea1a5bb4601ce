/*
 * Constructs the scrolled-window base of the settings panels, and builds the blank panel as one
 * static text in a horizontal sizer.
 */
#include "core/pod/gui/PodControlPanel.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

PodControlPanel::PodControlPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : wxScrolledWindow(parent, id, pos, size, style, name) {}

BlankPodControlPanel::BlankPodControlPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& text)
    : PodControlPanel(parent, id, pos, size, style) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  text_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  text_->SetLabelText(text);  // as given: an '&' is shown, not taken as a mnemonic
  sizer->Add(text_);
  SetSizer(sizer);
}
