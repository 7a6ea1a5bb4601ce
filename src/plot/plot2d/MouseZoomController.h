// Turns left-button drags and clicks on a plotter window into changes of its
// view (box, x/y band, zoom in/out, zoom out along one axis, pan), and draws
// the rubber band while a drag is under way.
#pragma once

#include <vector>
#include <wx/bitmap.h>
#include <wx/event.h>

#include "plot/plot2d/PlottableObject.h"
#include "plot/plot2d/ZoomGeometry.h"

class wxToolBar;

class MouseZoomController : public wxEvtHandler, public PlottableObject {
 public:
  MouseZoomController();
  ~MouseZoomController() override;

  // The autoscale commands act on the owner window at once; any other id
  // becomes the current tool.
  virtual void SelectTool(int id);
  virtual int GetTool() const { return tool_; }
  virtual void OnMouseDown(wxMouseEvent& event);
  virtual void OnMouseUp(wxMouseEvent& event);
  virtual void OnMouseMove(wxMouseEvent& event);

  void Draw(wxDC& dc, plot_viewport_t& view) override;
  bool IsDragging() const { return dragging_; }

  // Adds the zoom tools (check tools, none pressed) and the autoscale tools
  // (ids 31491 ... 31494) to a tool bar.
  static void AppendToolBarTools(wxToolBar* toolBar);
  // The ids of the zoom tools it adds, in their order on the bar.
  static std::vector<int> ToolBarZoomTools();
  // The tool's icon (a null bitmap for an id without one).
  static wxBitmap GetToolBitmap(int id);

 private:
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void EndDrag();

  int tool_ = kZoomNone;
  wxPoint press_{-1, -1};
  wxPoint current_{-1, -1};
  bool dragging_ = false;
};
