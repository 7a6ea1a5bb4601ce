// The value axis beside the OpenGL time plot: ticks and tick labels for the
// plot's vertical range, the range's two ends in editable number boxes, and
// the axis title. A typed bound changes the range and tells the plot with an
// axis-changed event; the plot sets the bounds whenever its view changes.
#pragma once

#include <vector>

#include <wx/font.h>
#include <wx/scrolwin.h>

#include "plot/plot2d/AxisTicks.h"
#include "plot/plot2d/RightClickMenuHandler.h"

class wxFloatSpinCtrl;

// Sent (id: the axis's window id) when the user has changed a bound.
wxDECLARE_EVENT(wxEVT_COMMAND_AXIS_CHANGED, wxCommandEvent);
#define EVT_AXIS_CHANGED(id, fn) wx__DECLARE_EVT1(wxEVT_COMMAND_AXIS_CHANGED, id, wxCommandEventHandler(fn))

class pgl_wxAxis : public wxScrolledWindow, public wxRightClickMenuHandler {
 public:
  static constexpr int kWindowId = 26;
  enum { ID_UPPER_BOX = 12, ID_LOWER_BOX = 13 };
  static constexpr int kEndTickLength = 15;

  pgl_wxAxis(wxWindow* parent, const wxString& name);

  // Store a bound and show it; no event.
  void SetUpper(double value);
  void SetLower(double value);
  double GetUpper() const { return upper_; }
  double GetLower() const { return lower_; }
  void SetLabel(const wxString& title) override { title_ = title; }
  wxString GetLabel() const override { return title_; }
  void ShowUnits(bool on) { showUnits_ = on; }
  void ShowTitle(bool on) { showTitle_ = on; }
  // wxVERTICAL (beside a plot) or wxHORIZONTAL.
  void SetOrientation(int orientation) { orientation_ = orientation; }
  int GetOrientation() const { return orientation_; }

  // Chooses the tick format from the bounds (refreshes).
  void UpdateFormat();
  // Gives both boxes the format and refreshes.
  void SetFormat(const TickFormat& format);
  const TickFormat& GetFormat() const { return format_; }
  // The title as drawn: with the units when they are shown.
  wxString GetTitleText() const;

  // Draws ticks, labels and title for a strip of the given size onto any
  // device context, its corner at (x0, y0).
  void DrawTo(wxDC& dc, int x0, int y0, const wxSize& size);

  // The tick labels of a vertical axis as last drawn: value and place in the strip.
  struct DrawnLabel {
    double value;
    wxRect rect;
  };
  const std::vector<DrawnLabel>& GetDrawnLabels() const { return drawnLabels_; }

  wxFloatSpinCtrl* GetUpperBox() const { return upperBox_; }
  wxFloatSpinCtrl* GetLowerBox() const { return lowerBox_; }

 private:
  void OnBound(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  int orientation_ = wxVERTICAL;
  double upper_ = 100.0;
  double lower_ = 0.0;
  wxFloatSpinCtrl* upperBox_ = nullptr;
  wxFloatSpinCtrl* lowerBox_ = nullptr;
  bool showTitle_ = true;
  wxString title_ = "Label";
  bool showUnits_ = true;
  wxString units_ = " pixels";
  TickFormat format_;
  wxFont font_;
  std::vector<DrawnLabel> drawnLabels_;
};
