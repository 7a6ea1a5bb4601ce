// The view typed in edge by edge: four number boxes (top, bottom, left,
// right) and the modal "Set Viewport" dialog around them.
#pragma once

#include <array>
#include <wx/panel.h>

#include "core/widgets/GenericDialog.h"
#include "plot/plot2d/PlotViewport.h"

class wxFloatSpinCtrl;

class ViewportPanel : public wxPanel {
 public:
  ViewportPanel(wxWindow* parent, const wxString& name = "Viewport Panel", const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

  // Shows the view's four edges.
  void SetViewport(const plot_viewport_t& view);
  // The stored view moved to the four edges in the boxes: heights and widths
  // from their differences, both keep flags set. The stored view follows.
  plot_viewport_t GetViewport();
  // Puts the stored view's edges back into the boxes.
  void Revert() { SetViewport(view_); }

  wxFloatSpinCtrl* GetTopBox() const { return boxes_[kTop]; }
  wxFloatSpinCtrl* GetBottomBox() const { return boxes_[kBottom]; }
  wxFloatSpinCtrl* GetLeftBox() const { return boxes_[kLeft]; }
  wxFloatSpinCtrl* GetRightBox() const { return boxes_[kRight]; }

 private:
  enum { kTop, kBottom, kLeft, kRight };
  // A box the user left alone gives back the exact value it was shown,
  // however few digits its text has.
  double BoxValue(int box);

  plot_viewport_t view_;
  std::array<wxFloatSpinCtrl*, 4> boxes_{};
  std::array<double, 4> shownValues_{};
  std::array<wxString, 4> shownTexts_;
};

class ViewportDialog : public GenericDialog {
 public:
  ViewportDialog(wxWindow* parent, const wxString& title = "Set Viewport", const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                 const wxString& name = "GenericDialog");
  ViewportPanel* GetViewportPanel() const { return panel_; }

 private:
  ViewportPanel* panel_;
};
