// A static box that asks only for room for its label. The toolkit's own box
// (GTK) takes for its best size the extent of the children laid out in it;
// a static-box sizer makes its minimum at least that wide, so the minimum of
// a box whose children were stretched is the stretched width, and a window
// that is fitted to its contents again and again grows at every fit and
// never shrinks. The sizer of this box asks for what the children ask for.
#pragma once

#include <wx/sizer.h>
#include <wx/statbox.h>

class LabelBox : public wxStaticBox {
 public:
  LabelBox(wxWindow* parent, const wxString& label, const wxString& name = "groupBox");

 protected:
  wxSize DoGetBestSize() const override;
};

// A static-box sizer around a new LabelBox.
wxStaticBoxSizer* MakeLabelBoxSizer(int orient, wxWindow* parent, const wxString& label);
