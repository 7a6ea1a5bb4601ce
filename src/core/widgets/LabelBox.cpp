/*
 * Keeps the box's best size to its label and frame borders, so MakeLabelBoxSizer's sizer takes its
 * minimum from the children.
 */
#include "core/widgets/LabelBox.h"

LabelBox::LabelBox(wxWindow* parent, const wxString& label, const wxString& name)
    : wxStaticBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, name) {}

wxSize LabelBox::DoGetBestSize() const {
  int top = 0, other = 0;
  GetBordersForSizer(&top, &other);
  // The label, indented a little as the frame draws it.
  const int label = GetLabel().empty() ? 0 : GetTextExtent(GetLabel()).x + 2 * GetCharWidth();
  // Label 60 px, char width 8, side border 5: width 60 + 16 + 10 = 86.
  return wxSize(label + 2 * other, top + other);
}

wxStaticBoxSizer* MakeLabelBoxSizer(int orient, wxWindow* parent, const wxString& label) {
  return new wxStaticBoxSizer(new LabelBox(parent, label), orient);
}
