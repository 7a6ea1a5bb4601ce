/*
 * Turns left-button mouse input on its owner plotter window into view changes. A press starts a
 * drag and captures the mouse. Moves update the band corner, and with the pan tool they shift the
 * view on each move. A release hands the press and release points to ZoomOnRelease and applies the
 * view it returns. Draw paints the rubber band for the box and axis-band tools. The kTools table
 * feeds the tool bar, the icons and the list of zoom tools.
 */
#include "plot/plot2d/MouseZoomController.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include "plot/plot2d/PlotterWindow.h"

namespace {
#include "plot/plot2d/ZoomToolIcons.inc"

// A row of the tool table; the separator row has no label, help or icon.
struct ToolEntry {
  const char* label;
  int id;
  const char* help;
  wxItemKind kind;
  const char* const* xpm;
};

// The zoom tools are check tools, not a radio group: the window that applies
// them keeps at most one pressed, and none while its plots use a tool the bar
// lacks (picked from a plot's menu), which a radio group cannot show.
const ToolEntry kTools[] = {
    {"Zoom In X", kZoomX, "Zoom in on the X-Axis", wxITEM_CHECK, zoom_in_x_xpm},
    {"Zoom In Y", kZoomY, "Zoom in on the Y-Axis", wxITEM_CHECK, zoom_in_y_xpm},
    {"Zoom Box", kZoomBox, "Zoom in on a zoom box", wxITEM_CHECK, zoom_box_xpm},
    {"Zoom Out X", kZoomOutX, "Zoom out on the X-Axis", wxITEM_CHECK, zoom_out_x_xpm},
    {"Zoom Out Y", kZoomOutY, "Zoom out on the Y-Axis", wxITEM_CHECK, zoom_out_y_xpm},
    {"Pan Tool", kZoomPan, "Grab and move.", wxITEM_CHECK, pan_xpm},
    {nullptr, 0, nullptr, wxITEM_SEPARATOR, nullptr},
    {"Autoscale", kAutoScale, "Autoscale the plot", wxITEM_NORMAL, autoscale_xpm},
    {"Autoscale Width", kAutoScaleX, "Autoscale on the X-Axis", wxITEM_NORMAL, autoscale_width_xpm},
    {"AUtoscale Height", kAutoScaleY, "Autoscale on the Y-Axis", wxITEM_NORMAL, autoscale_height_xpm},
};

}  // namespace

MouseZoomController::MouseZoomController() {
  enabled_ = false;  // the rubber band shows only during a drag
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnMouseDown(e); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnMouseUp(e); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMouseMove(e); });
  // Losing the capture must end the drag, or dragging_ would stay set with no release to clear it.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &MouseZoomController::OnCaptureLost, this);
}

MouseZoomController::~MouseZoomController() {
  // Releases the mouse so the owner does not keep holding it after the controller is gone.
  if (owner_ && owner_->HasCapture()) owner_->ReleaseMouse();
}

// The autoscale ids leave tool_ unchanged, so the previous tool stays current after an autoscale.
void MouseZoomController::SelectTool(int id) {
  switch (id) {
    case kAutoScaleX:
      if (owner_) owner_->AutoScaleX();
      break;
    case kAutoScaleY:
      if (owner_) owner_->AutoScaleY();
      break;
    case kAutoScale:
      if (owner_) owner_->AutoScale();
      break;
    // Any other id becomes the tool, including ids that Draw and ZoomOnRelease do not handle.
    default: tool_ = id; break;
  }
}

void MouseZoomController::OnMouseDown(wxMouseEvent& event) {
  SetEnabled(true);
  // Both corners start at the press, so the band has no size until the first move.
  press_ = current_ = event.GetPosition();
  dragging_ = true;
  // The capture keeps moves and the release coming when the pointer leaves the window.
  if (owner_ && !owner_->HasCapture()) owner_->CaptureMouse();
}

void MouseZoomController::OnMouseUp(wxMouseEvent& event) {
  // A release without a press here (the press landed elsewhere) is no drag.
  if (!dragging_ || !owner_) {
    EndDrag();
    return;
  }
  const plot_viewport_t view = owner_->GetViewport();
  std::optional<plot_viewport_t> next;
  switch (tool_) {
    case kAutoScaleX: owner_->AutoScaleX(); break;
    case kAutoScaleY: owner_->AutoScaleY(); break;
    case kAutoScale: owner_->AutoScale(); break;
    default: next = ZoomOnRelease(tool_, view, press_, event.GetPosition()); break;
  }
  // The drag ends before the new view is set, so the redraw shows no band and the capture is
  // already released.
  EndDrag();
  // A view the window cannot show (zoomed beyond the doubles) is refused there.
  if (next) owner_->SetViewport(*next);
  // The repaint also runs when no view changed, which clears the band from the screen.
  owner_->Refresh();
  owner_->Update();
}

void MouseZoomController::OnMouseMove(wxMouseEvent& event) {
  current_ = event.GetPosition();
  redrawNeeded_ = true;
  if (!owner_) return;
  if (tool_ == kZoomPan && dragging_ && owner_->HasCapture()) {
    // The view moves by the step since the last event. Example: a press at x 100 and moves to 110
    // and then 115 pan by 10 pixels, then by 5.
    owner_->SetViewport(PanView(owner_->GetViewport(), press_, current_));
    press_ = current_;
    owner_->Refresh();
    owner_->Update();
  }
  // For the band tools, the repaint draws the band at the new corner.
  if (dragging_) owner_->Refresh();
}

void MouseZoomController::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // Another window took the mouse: the drag ends without changing the view.
  EndDrag();
  if (owner_) owner_->Refresh();
}

void MouseZoomController::EndDrag() {
  dragging_ = false;
  Disable();
  if (owner_ && owner_->HasCapture()) owner_->ReleaseMouse();
}

void MouseZoomController::Draw(wxDC& dc, plot_viewport_t& view) {
  wxRect band;
  switch (tool_) {
    // The two-corner wxRect takes the corners in either order and includes both.
    case kZoomBox: band = wxRect(press_, current_); break;
    // An x band spans the full plot height; the rectangle includes its bottom corner, hence
    // pixelBottom - 1.
    case kZoomX: band = wxRect(wxPoint(press_.x, view.pixelTop), wxPoint(current_.x, view.pixelBottom - 1)); break;
    case kZoomY: band = wxRect(wxPoint(view.pixelLeft, press_.y), wxPoint(view.pixelRight - 1, current_.y)); break;
    // The pan and zoom-out tools, and no tool, draw no band.
    default: return;
  }
  dc.SetPen(wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_DOT));
  // An alpha of 155 makes the fill partly see-through on a DC that honours alpha.
  dc.SetBrush(wxBrush(wxColour(255, 0, 0, 155)));
  dc.DrawRectangle(band);
}

wxBitmap MouseZoomController::GetToolBitmap(int id) {
  for (const ToolEntry& t : kTools)
    if (t.id == id && t.xpm) return wxBitmap(wxImage(t.xpm));
  return wxNullBitmap;
}

std::vector<int> MouseZoomController::ToolBarZoomTools() {
  std::vector<int> ids;
  for (const ToolEntry& t : kTools)
    if (IsZoomTool(t.id)) ids.push_back(t.id);
  return ids;
}

void MouseZoomController::AppendToolBarTools(wxToolBar* toolBar) {
  if (!toolBar) return;
  for (const ToolEntry& t : kTools) {
    // Every other row is added with its own kind, so the zoom tools come in as check tools and the
    // autoscale tools as plain buttons.
    if (t.kind == wxITEM_SEPARATOR)
      toolBar->AddSeparator();
    else
      toolBar->AddTool(t.id, t.label, GetToolBitmap(t.id), t.help, t.kind);
  }
}
