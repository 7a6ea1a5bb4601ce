// The plot area: owns the view, draws its list of plot objects through an
// off-screen buffer, autoscales, and hands its mouse events to a target.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/scrolwin.h>

#include "plot/plot2d/Autoscale.h"
#include "plot/plot2d/ObjArray.h"
#include "plot/plot2d/PlotViewport.h"
#include "plot/plot2d/PlottableObject.h"

class PlotterWindow : public wxScrolledWindow, public PlotObjectHolder {
 public:
  PlotterWindow(wxWindow* parent, const wxString& name);
  ~PlotterWindow() override;

  // Appends the object to the drawing list (null is ignored) and makes this
  // window its owner. No repaint is asked for.
  void AddPlottable(PlottableObject* object);
  void RemovePlottable(PlottableObject* object);
  const ObjArray<PlottableObject>& GetPlottables() const { return objects_; }

  // Shows the view unless it equals the current one (first eight fields).
  // Reversed extents are turned round; a view of zero or non-finite extent is
  // refused (false) and the current view kept.
  bool SetViewport(const plot_viewport_t& view);
  const plot_viewport_t& GetViewport() const { return view_; }

  // Fit the view to the enabled objects that take part in autoscale; false
  // (view unchanged) when none does.
  bool AutoScale();
  bool AutoScaleX();
  bool AutoScaleY();

  // Draws every enabled object, in list order, with the window's view.
  void DrawPlottables(wxDC& dc);

  AutoscaleSettings& GetAutoscaleSettings() { return autoscale_; }
  void SetYMargin(double margin) { autoscale_.yMargin = margin; }
  void SetXMargin(double margin) { autoscale_.xMargin = margin; }
  void SetNiceAxes(bool niceX, bool niceY) {
    autoscale_.niceX = niceX;
    autoscale_.niceY = niceY;
  }
  void ShowCoordinates(bool showX, bool showY) {
    showX_ = showX;
    showY_ = showY;
  }
  void SetMouseTarget(wxEvtHandler* target) { mouseTarget_ = target; }
  wxEvtHandler* GetMouseTarget() const { return mouseTarget_; }

  void ForgetPlottable(PlottableObject* object) override;

  // A drawing no key works, which shows no focus: Tab passes it by. It
  // still takes the focus when given (a bound entered in an axis does).
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  bool ComputeAutoscale(plot_bounds_t& bounds);
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  plot_viewport_t view_;
  ObjArray<PlottableObject> objects_;
  wxEvtHandler* mouseTarget_ = nullptr;
  wxBitmap buffer_;
  wxMemoryDC bufferDC_;
  AutoscaleSettings autoscale_;
  bool showX_ = true;
  bool showY_ = true;
};
