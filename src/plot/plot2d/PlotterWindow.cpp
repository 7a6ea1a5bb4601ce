/*
 * Holds a list of plot objects and a view, and paints the objects through a memory bitmap the size
 * of the client area. OnSize rebuilds that bitmap and sets the view's pixel size. OnPaint clears
 * the bitmap, lets each enabled object draw with the view, and copies the result to the screen.
 * The window and its objects register with each other as holders, so either may be destroyed
 * first. Autoscaling passes a fitted view through SetViewport, and mouse events are handed on to
 * the mouse target.
 */
#include "plot/plot2d/PlotterWindow.h"

#include <wx/dcclient.h>

PlotterWindow::PlotterWindow(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, name) {
  // Painted whole from the buffer: no erase, so no flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Without a parent, the toolkit's default colours stay.
  if (parent) {
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(parent->GetForegroundColour());
  }
  Bind(wxEVT_SIZE, &PlotterWindow::OnSize, this);
  Bind(wxEVT_PAINT, &PlotterWindow::OnPaint, this);
  // The empty erase handler leaves the window unwiped; OnPaint covers every pixel from the buffer.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &PlotterWindow::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &PlotterWindow::OnCaptureLost, this);
}

PlotterWindow::~PlotterWindow() {
  // The bitmap is taken out of the memory DC before either one is destroyed.
  bufferDC_.SelectObject(wxNullBitmap);
  // Each object drops this window from its holders, so it never calls ForgetPlottable on a window
  // that is gone.
  for (PlottableObject* object : objects_) object->DetachHolder(this);
}

void PlotterWindow::AddPlottable(PlottableObject* object) {
  if (!object) return;
  objects_.Add(object);
  object->AttachHolder(this);
  object->SetOwnerWindow(this);
}

void PlotterWindow::RemovePlottable(PlottableObject* object) {
  if (!object) return;
  objects_.Remove(object);
  object->DetachHolder(this);
}

void PlotterWindow::ForgetPlottable(PlottableObject* object) { RemovePlottable(object); }

bool PlotterWindow::SetViewport(const plot_viewport_t& view) {
  plot_viewport_t v = view;
  if (!NormaliseViewport(v)) return false;
  // An equal view returns true without a repaint; only the normalised copy is stored.
  if (v == view_) return true;
  view_ = v;
  Refresh(true);
  return true;
}

void PlotterWindow::DrawPlottables(wxDC& dc) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    PlottableObject* object = objects_[i];
    // An object whose last drawn view differs from this one is flagged for a redraw before it
    // draws. A disabled object has its flag cleared, since it draws nothing.
    if (object->IsEnabled()) {
      if (object->GetLastViewport() != view_) object->SetRedrawNeeded(true);
      object->Draw(dc, view_);
      object->SetLastViewport(view_);
    } else {
      object->SetRedrawNeeded(false);
    }
  }
}

bool PlotterWindow::ComputeAutoscale(plot_bounds_t& bounds) {
  std::vector<plot_bounds_t> all;
  for (PlottableObject* object : objects_)
    if (object->IsEnabled() && object->TakesPartInAutoscale()) all.push_back(object->GetBounds());
  return ComputeAutoscaleBounds(all, autoscale_, bounds);
}

bool PlotterWindow::AutoScale() {
  plot_bounds_t b;
  if (!ComputeAutoscale(b)) return false;
  plot_viewport_t v = view_;
  // Set takes the top-left corner and then the extents. For example, bounds top 10, bottom -2,
  // left 0 and right 5 give height 12 and width 5, with the pixel area unchanged.
  v.Set(b.top, b.left, b.top - b.bottom, b.right - b.left, view_.pixelTop, view_.pixelLeft, view_.pixelHeight,
        view_.pixelWidth);
  return SetViewport(v);
}

bool PlotterWindow::AutoScaleX() {
  plot_bounds_t b;
  if (!ComputeAutoscale(b)) return false;
  plot_viewport_t v = view_;
  // Only the horizontal part is fitted; top and height stay as they were.
  v.left = b.left;
  v.SetWidth(b.right - b.left);
  return SetViewport(v);
}

bool PlotterWindow::AutoScaleY() {
  plot_bounds_t b;
  if (!ComputeAutoscale(b)) return false;
  plot_viewport_t v = view_;
  v.top = b.top;
  v.SetHeight(b.top - b.bottom);
  return SetViewport(v);
}

void PlotterWindow::OnSize(wxSizeEvent&) {
  wxSize size = GetClientSize();
  view_.pixelWidth = size.x;
  view_.pixelHeight = size.y;
  view_.Derive();
  view_.keepRight = false;
  view_.keepBottom = false;
  bufferDC_.SelectObject(wxNullBitmap);
  // A zero-size client area gets no bitmap, and OnPaint then skips drawing.
  if (size.x > 0 && size.y > 0) {
    buffer_ = wxBitmap(size.x, size.y);
    bufferDC_.SelectObject(buffer_);
  } else {
    buffer_ = wxNullBitmap;
  }
  Refresh(true);
}

void PlotterWindow::OnPaint(wxPaintEvent&) {
  // The paint DC is created even when nothing is drawn, as wxWidgets requires in a paint handler.
  wxPaintDC dc(this);
  if (buffer_.IsOk() && bufferDC_.IsOk()) {
    // The whole buffer is cleared with the background colour, because the window background is
    // never erased.
    bufferDC_.SetBackground(wxBrush(GetBackgroundColour()));
    bufferDC_.Clear();
    DrawPlottables(bufferDC_);
    if (dc.IsOk()) dc.Blit(0, 0, view_.pixelWidth, view_.pixelHeight, &bufferDC_, 0, 0);
  }
}

void PlotterWindow::OnMouse(wxMouseEvent& event) {
  double wx = view_.PixelToX(event.GetX());
  double wy = view_.PixelToY(event.GetY());
  if (event.GetEventType() == wxEVT_MOTION) {
    // Only a motion changes what the tip shows; setting it on every click
    // would reopen the tip for nothing.
    if (showX_ && showY_)
      SetToolTip(wxString::Format("( %f, %f )", wx, wy));
    else if (showX_)
      SetToolTip(wxString::Format("( %f )", wx));
    else if (showY_)
      SetToolTip(wxString::Format("( %f )", wy));
    else
      UnsetToolTip();
  }
  // The target sees the plotter as the event's source.
  event.SetEventObject(this);
  if (mouseTarget_) mouseTarget_->ProcessEvent(event);
}

void PlotterWindow::OnCaptureLost(wxMouseCaptureLostEvent& event) {
  // A lost capture is passed on too, so a target that took the mouse learns it no longer has it.
  if (mouseTarget_) mouseTarget_->ProcessEvent(event);
}
