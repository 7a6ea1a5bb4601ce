// The view of an OpenGL canvas: the visible box in world coordinates, the
// pixel rectangle, world units per pixel, the root group of everything drawn,
// a transform applied after the projection, and the render and selection
// passes.
#pragma once

#include <memory>

#include "plot/pgl/pglRenderableObject.h"

class pgl_wxGLCanvas;

// The select buffer of a picking pass holds this many unsigned ints.
inline constexpr int kPglSelectBufferSize = 512;

class pglViewport : public pglType {
 public:
  pglViewport();
  ~pglViewport() override;
  pglViewport(const pglViewport&) = delete;
  pglViewport& operator=(const pglViewport&) = delete;

  // The render pass (needs the canvas's context current).
  void Apply() override;
  // The selection pass at window pixel (x, y) into a buffer of 512 unsigned
  // ints; the caller ends it with glRenderMode(GL_RENDER). Null does nothing.
  void Pick(unsigned* buffer, int x, int y);

  // Moves the view by world offsets (z unchanged).
  void Pan(double dx, double dy);
  // Set one or both axes (stored as floats), then normalise.
  void SetXRange(double x1, double x2);
  void SetYRange(double y1, double y2);
  void SetRange(double x1, double x2, double y1, double y2);
  // Copies the box as it is (not normalised).
  void SetBox(const pglBox& box);
  // Fits axis 0 x, 1 y, 2 z or 3 w (larger: w) to the root group's bounds,
  // widened by the axis's margin factor; a zero extent keeps that axis.
  void AutoScaleAxis(int axis);
  // Fits x and y (z -10000 to 10000); nothing at all when either extent is 0.
  void AutoScale();
  // Whether pixel (x, y) lies in the viewport (both ends included).
  bool Contains(int x, int y) const;
  // Asks the canvas to repaint, when there is one.
  void Refresh();
  // Back to the initial view, pixel size and transform; no canvas.
  void Reset();

  // The pixel rectangle of the view (the canvas sets it on a resize).
  void SetPixelRect(int x0, int y0, int width, int height);
  // World position of a window pixel (y grows downward).
  double PixelToWorldX(int x) const { return x * px_ + view_.min.x; }
  double PixelToWorldY(int y) const { return (height_ - y) * py_ + view_.min.y; }

  // True when [a, b] can be a visible range: finite, and distinct once
  // stored as floats, with a finite float span.
  static bool IsUsableRange(double a, double b);
  // Both axes of the view box are usable ranges, in order.
  bool IsUsable() const;

  const pglBox& GetBox() const { return view_; }
  double GetXPerPixel() const { return px_; }
  double GetYPerPixel() const { return py_; }
  double GetZPerPixel() const { return pz_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetX0() const { return x0_; }
  int GetY0() const { return y0_; }
  const pglPoint& GetMargins() const { return margins_; }
  void SetMargins(const pglPoint& margins) { margins_ = margins; }
  pglRenderableGroup* GetRootGroup() { return root_.get(); }
  pglTransform* GetTransform() { return transform_.get(); }
  pgl_wxGLCanvas* GetCanvas() const { return canvas_; }
  void SetCanvas(pgl_wxGLCanvas* canvas) { canvas_ = canvas; }

 private:
  void ComputeFactors();
  void Projection();

  pgl_wxGLCanvas* canvas_ = nullptr;
  std::unique_ptr<pglRenderableGroup> root_;
  std::unique_ptr<pglTransform> transform_;
  pglBox view_;
  double px_ = 0, py_ = 0, pz_ = 0;
  int width_ = 1, height_ = 1;
  int x0_ = 0, y0_ = 0;
  pglPoint margins_{1.0f, 1.2f, 1.0f, 1.0f};
};
