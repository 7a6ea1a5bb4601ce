// The mouse tools of the OpenGL canvas: pan, zoom (by box, by band on one
// axis, in or out around a click), rotation about x, y or z, the picker that
// hands a drag on a plot object to that object's own tool, and the draggable
// constant line with its slide tool.
#pragma once

#include <array>
#include <vector>

#include "plot/pgl/pglMouseHandler.h"
#include "plot/pgl/pglPlotObjects.h"

// A press and release closer than this many pixels on an axis are a click,
// not a drag: a zoom drag does not change that axis.
inline constexpr int kPglMinZoomDragPixels = 3;

// Grab and move: the picture follows the pointer.
class pgl_wxMouseSlideXY : public pgl_wxMouseHandler {
 public:
  pgl_wxMouseSlideXY();
  void OnMouseEvent(wxMouseEvent& event) override;
};

// One pixel of drag is one degree about the axis of the view's transform.
class pgl_wxMouseRotate : public pgl_wxMouseHandler {
 public:
  // axis 0 x (vertical drags), 1 y (horizontal drags), 2 z (vertical drags)
  pgl_wxMouseRotate(const char* name, int axis);
  void OnMouseEvent(wxMouseEvent& event) override;

 private:
  int axis_;
};

class pgl_wxMouseRotateX : public pgl_wxMouseRotate {
 public:
  pgl_wxMouseRotateX() : pgl_wxMouseRotate("pgl_wxMouseRotateX", 0) {}
};
class pgl_wxMouseRotateY : public pgl_wxMouseRotate {
 public:
  pgl_wxMouseRotateY() : pgl_wxMouseRotate("pgl_wxMouseRotateY", 1) {}
};
class pgl_wxMouseRotateZ : public pgl_wxMouseRotate {
 public:
  pgl_wxMouseRotateZ() : pgl_wxMouseRotate("pgl_wxMouseRotateZ", 2) {}
};

// Zoom around the release point of a click: the view's half extent on each
// zoomed axis becomes `factor` times the extent (1/4: twice as close; 1:
// twice as far).
class pgl_wxMouseClickZoom : public pgl_wxMouseHandler {
 public:
  pgl_wxMouseClickZoom(const char* name, double factor, bool zoomX, bool zoomY);
  void OnMouseEvent(wxMouseEvent& event) override;

 private:
  double factor_;
  bool zoomX_, zoomY_;
};

class pgl_wxMouseZoomIn : public pgl_wxMouseClickZoom {
 public:
  pgl_wxMouseZoomIn() : pgl_wxMouseClickZoom("pgl_wxMosueZoomIn", 0.25, true, true) {}
};
class pgl_wxMouseZoomOut : public pgl_wxMouseClickZoom {
 public:
  pgl_wxMouseZoomOut() : pgl_wxMouseClickZoom("pgl_wxMosueZoomOut", 1.0, true, true) {}
};
class pgl_wxMouseXZoomOut : public pgl_wxMouseClickZoom {
 public:
  pgl_wxMouseXZoomOut() : pgl_wxMouseClickZoom("pgl_wxMosueXZoomOut", 1.0, true, false) {}
};
class pgl_wxMouseYZoomOut : public pgl_wxMouseClickZoom {
 public:
  pgl_wxMouseYZoomOut() : pgl_wxMouseClickZoom("pgl_wxMosueYZoomOut", 1.0, false, true) {}
};

// Zoom to a dragged box (both axes) or band (one axis), drawn as a
// translucent overlay while dragging. A release outside the view, or a drag
// too short on an axis, leaves that axis as it was.
class pgl_wxMouseDragZoom : public pgl_wxMouseHandler {
 public:
  pgl_wxMouseDragZoom(const char* name, bool zoomX, bool zoomY, bool dashedOutline);
  void OnMouseEvent(wxMouseEvent& event) override;
  void Render(const pglBox& box, int mode) override;

 private:
  bool zoomX_, zoomY_, dashed_;
  bool dragging_ = false;
  int pressX_ = 0, pressY_ = 0;
  double startX_ = 0, startY_ = 0;
};

class pgl_wxMouseBoxZoom : public pgl_wxMouseDragZoom {
 public:
  pgl_wxMouseBoxZoom() : pgl_wxMouseDragZoom("pgl_wxMouseBoxZoom", true, true, true) {}
};
class pgl_wxMouseXZoomIn : public pgl_wxMouseDragZoom {
 public:
  pgl_wxMouseXZoomIn() : pgl_wxMouseDragZoom("pgl_wxMosueXZoomIn", true, false, true) {}
};
class pgl_wxMouseYZoomIn : public pgl_wxMouseDragZoom {
 public:
  pgl_wxMouseYZoomIn() : pgl_wxMouseDragZoom("pgl_wxMosueYZoomIn", false, true, false) {}
};

// The path of child indexes, from the root group down, of the nearest hit
// in a select buffer (smallest minimum depth, compared unsigned; the first
// on a tie). Empty without a hit; records that run past the buffer's end
// are not read.
std::vector<unsigned> pglNearestHitNames(const unsigned* buffer, int size, int hits);

// Finds the object under the pointer with the selection pass and hands a
// drag on it to the object's own drag tool.
class pgl_wxMousePicker : public pgl_wxMouseHandler {
 public:
  pgl_wxMousePicker();
  void OnMouseEvent(wxMouseEvent& event) override;
  // The active drag tool's overlay.
  void Render(const pglBox& box, int mode) override;

  pglRenderableObject* GetHitObject() const { return hit_; }
  pgl_wxMouseHandler* GetActiveDragTool() const { return dragTool_; }
  int GetHitCount() const { return hitCount_; }
  // Picks at the pixel; the object hit, or null.
  pglRenderableObject* PickAt(int x, int y);

 private:
  void TakeHit(pglRenderableObject* object);

  pglRenderableObject* hit_ = nullptr;
  pgl_wxMouseHandler* dragTool_ = nullptr;
  std::array<unsigned, 512> selectBuffer_{};
  int hitCount_ = 0;
};

// Drags a constant line: the line follows the pointer and posts its change
// notice; it stops a few pixels from the edges it runs parallel to.
class pgl_wxMouseSlideConstantLine : public pgl_wxMouseHandler {
 public:
  pgl_wxMouseSlideConstantLine();
  void OnMouseEvent(wxMouseEvent& event) override;
  void SetLine(pglConstantLine* line) { line_ = line; }

 private:
  void MoveLineTo(int x, int y);
  pglConstantLine* line_ = nullptr;
};

// A constant line the user can drag with the picker (a threshold, say).
class pglMovableConstantLine : public pglConstantLine {
 public:
  explicit pglMovableConstantLine(const pglPoint& position);
  pgl_wxMouseSlideConstantLine& GetSlideTool() { return slide_; }

 private:
  pgl_wxMouseSlideConstantLine slide_;
};
