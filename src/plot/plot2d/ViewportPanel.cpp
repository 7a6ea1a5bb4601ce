/*
 * Four spin boxes show a view's edges. SetViewport records each exact value next to the text its
 * box displays. GetViewport reads the edges back, taking the recorded value for any box whose text
 * is unchanged, and builds a view with both far edges kept. ViewportDialog only wraps the panel
 * with OK and Cancel.
 */
#include "plot/plot2d/ViewportPanel.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"

namespace {

// "%0.3f" as the boxes have always shown, unless three decimals would lose
// the value (a narrow view) or write hundreds of digits (a huge one).
wxString FormatFor(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.3f", value);
  // For example, 0.25 prints as "0.250" and reads back equal, so it keeps "%0.3f". 0.1234 prints
  // as "0.123" and 1e20 exceeds the limit, so both get "%.17g".
  if (std::fabs(value) < 1e15 && std::strtod(text, nullptr) == value) return "%0.3f";
  return "%.17g";
}

}  // namespace

ViewportPanel::ViewportPanel(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, name) {
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  const char* labels[] = {"Top:", "Bottom:", "Left:", "Right:"};
  for (int i = 0; i < 4; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
              wxEXPAND);
    boxes_[i] = new wxFloatSpinCtrl(this, wxID_ANY, -DBL_MAX, DBL_MAX, 1.0, "%0.3f", "FloatSpinButton");
    grid->Add(boxes_[i], 0, wxEXPAND);
  }
  SetSizerAndFit(grid);
  // Shows the default-constructed view, so the recorded values and texts exist before any read.
  SetViewport(view_);
}

void ViewportPanel::SetViewport(const plot_viewport_t& view) {
  view_ = view;
  const double edges[4] = {view.top, view.bottom, view.left, view.right};
  for (int i = 0; i < 4; ++i) {
    boxes_[i]->SetFormat(FormatFor(edges[i]));
    boxes_[i]->SetValue(edges[i]);
    shownValues_[i] = edges[i];
    // The text is taken as the box formatted it, so it can be compared later.
    shownTexts_[i] = boxes_[i]->GetTextCtrl()->GetValue();
  }
}

double ViewportPanel::BoxValue(int box) {
  // A box still reading "2.500" returns the stored 2.5 without parsing its text.
  if (boxes_[box]->GetTextCtrl()->GetValue() == shownTexts_[box]) return shownValues_[box];
  return boxes_[box]->GetValue();
}

plot_viewport_t ViewportPanel::GetViewport() {
  // Every edge is typed in: the view keeps its far edges where they are.
  plot_viewport_t v = view_;
  v.top = BoxValue(kTop);
  v.bottom = BoxValue(kBottom);
  v.left = BoxValue(kLeft);
  v.right = BoxValue(kRight);
  // Extents come from the edges: top 8 and bottom 2 give height 6. Far pixel edges follow from
  // origin and size: pixel top 0 and height 300 give bottom 300.
  v.height = v.top - v.bottom;
  v.width = v.right - v.left;
  v.pixelBottom = v.pixelTop + v.pixelHeight;
  v.pixelRight = v.pixelLeft + v.pixelWidth;
  v.keepBottom = true;
  v.keepRight = true;
  v.RecomputeFactors();
  // Stored so that Revert shows these edges.
  view_ = v;
  return v;
}

ViewportDialog::ViewportDialog(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
                               long style, const wxString& name)
    : GenericDialog(parent, wxID_ANY, title, pos, size, style, name) {
  panel_ = new ViewportPanel(this, "Viewport Panel");
  SetPanel(panel_);
  AddButton(wxID_OK, "OK");
  AddButton(wxID_CANCEL, "Cancel");
}
