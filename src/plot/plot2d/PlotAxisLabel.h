// An axis strip of the 2-D plot (x under the plot or y to its left): ticks
// with their labels, the axis title, and two boxes at its ends that show the
// visible range and take typed bounds. It is a plot object of the plotter
// window, so every plot draw tells it the current view.
#pragma once

#include <vector>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include "core/widgets/ShownText.h"
#include "plot/plot2d/AxisTicks.h"
#include "plot/plot2d/PlottableObject.h"

class wxTextCtrl;

class PlotAxisLabel : public wxScrolledWindow, public PlottableObject {
 public:
  enum { ID_UPPER_BOUND = 0, ID_LOWER_BOUND = 1 };
  static constexpr int kStripHeight = 35;  // of a horizontal strip
  static constexpr int kStripWidth = 65;   // of a vertical strip

  PlotAxisLabel(wxWindow* parent, const wxString& name);

  // wxHORIZONTAL (an x axis) or wxVERTICAL (a y axis); any other draws nothing.
  void SetOrientation(int orientation);
  int GetOrientation() const { return orientation_; }
  // The axis title.
  void SetLabel(const wxString& title) override;
  wxString GetLabel() const override { return title_; }
  void ShowTitle(bool show);

  // The boxes take the strip's colours.
  bool SetBackgroundColour(const wxColour& colour) override;
  bool SetForegroundColour(const wxColour& colour) override;

  // Learns the view (the plot calls it while it is drawn); when the view
  // changed, the boxes are placed and the strip drawn anew after that.
  void Draw(wxDC& dc, plot_viewport_t& view) override;
  // Draws the strip onto any device context with its corner at (x0, y0);
  // it changes no window.
  void DrawAxis(wxDC& dc, int x0, int y0);

  const TickFormat& GetTickFormat() const { return format_; }
  wxTextCtrl* GetLowerBox() const { return lowerBox_; }
  wxTextCtrl* GetUpperBox() const { return upperBox_; }
  // How often a plot draw has asked the strip to repaint.
  unsigned GetRepaintRequestsForTesting() const { return repaintRequests_; }
  // Applies the two boxes to the plot's view, as Enter in a box does.
  void ApplyBounds();
  // Where the last drawing put its tick labels, and their values.
  const std::vector<wxRect>& GetDrawnLabels() const { return drawnLabels_; }
  const std::vector<double>& GetDrawnLabelValues() const { return drawnValues_; }

 private:
  static constexpr int kVerticalGap = 4;  // between a value label and its neighbours

  // What the strip shows at its ends for a view, and where its boxes go:
  // the same for the screen and for a picture of the plot.
  struct Ends {
    wxString lower, upper;
    wxRect lowerBox, upperBox;
  };
  Ends EndsFor(const plot_viewport_t& view) const;
  TickFormat FormatFor(const plot_viewport_t& view) const;
  int LabelHeight() const;
  // The place of a box as wide as `text` at (x, y).
  static wxRect BoxFor(wxTextCtrl* box, const wxString& text, int x, int y);
  // Places the boxes for the current view, shows the bounds in them (but in
  // one being edited) and has the strip drawn anew.
  void ShowView();
  void DrawHorizontal(wxDC& dc, int x0, int y0);
  void DrawVertical(wxDC& dc, int x0, int y0);
  void ShowBoundText(wxTextCtrl* box, jex::widgets::ShownText& shown, const wxString& text);
  void OnPaint(wxPaintEvent& event);
  void OnBoundText(wxCommandEvent& event);
  void OnBoundEnter(wxCommandEvent& event);

  int orientation_ = wxHORIZONTAL;
  wxTextCtrl* lowerBox_ = nullptr;
  wxTextCtrl* upperBox_ = nullptr;
  // What the program last showed in each box (set with the boxes).
  jex::widgets::ShownText lowerShown_{nullptr, ""};
  jex::widgets::ShownText upperShown_{nullptr, ""};
  plot_viewport_t currentView_;
  plot_viewport_t requestedView_;  // the last view that asked for the boxes to be placed
  bool showPending_ = false;
  TickFormat format_;
  bool showTitle_ = true;
  wxString title_;
  wxFont labelFont_;
  std::vector<wxRect> drawnLabels_;
  std::vector<double> drawnValues_;
  unsigned repaintRequests_ = 0;
};
