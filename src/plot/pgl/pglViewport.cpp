/*
 * Keeps the visible world box, the pixel rectangle and the world-per-pixel factors derived from
 * them, and draws the root group through that view. Every setter that moves the box or the
 * rectangle ends in ComputeFactors, so px_, py_ and pz_ follow the current box, and the autoscale
 * methods then ask the canvas to repaint. Apply and Pick share one order: viewport, identity
 * matrices, a usability check, glOrtho, the object transform, then the draw of the root group.
 */
#include "plot/pgl/pglViewport.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

#include "plot/pgl/pglGLCanvas.h"

namespace {
// x and y run from -1 to 1, and z from -10000 to 10000, the same depth range AutoScale sets.
const pglBox kInitialView(pglPoint(-1, -1, -10000, 0), pglPoint(1, 1, 10000, 0));
}

pglViewport::pglViewport()
    : pglType("pglViewport"),
      root_(std::make_unique<pglRenderableGroup>()),
      transform_(std::make_unique<pglTransform>()) {
  Reset();
}

pglViewport::~pglViewport() = default;

void pglViewport::Reset() {
  canvas_ = nullptr;
  view_ = kInitialView;
  width_ = height_ = 1;
  x0_ = y0_ = 0;
  margins_ = pglPoint(1.0f, 1.2f, 1.0f, 1.0f);
  transform_->Reset();
  ComputeFactors();
}

void pglViewport::ComputeFactors() {
  // Single precision, as the view box itself.
  float w = static_cast<float>(width_ > 0 ? width_ : 1);
  float h = static_cast<float>(height_ > 0 ? height_ : 1);
  // World units per pixel: a view from -1 to 1 over 200 pixels gives 0.01, which PixelToWorldX
  // multiplies back into a world position.
  px_ = static_cast<double>((view_.max.x - view_.min.x) / w);
  py_ = static_cast<double>((view_.max.y - view_.min.y) / h);
  pz_ = static_cast<double>((view_.max.z - view_.min.z) / h);
}

void pglViewport::SetPixelRect(int x0, int y0, int width, int height) {
  x0_ = x0;
  y0_ = y0;
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  ComputeFactors();
}

bool pglViewport::IsUsableRange(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  // Compared as floats because the box stores floats: 1 and 1 + 1e-12 are distinct doubles but the
  // same float, which is an empty range.
  float fa = static_cast<float>(a), fb = static_cast<float>(b);
  return std::isfinite(fa) && std::isfinite(fb) && fa != fb && std::isfinite(fb - fa);
}

bool pglViewport::IsUsable() const {
  // z only has to differ, because glOrtho rejects equal near and far planes whichever way round
  // they lie.
  return view_.min.x < view_.max.x && view_.min.y < view_.max.y && IsUsableRange(view_.min.x, view_.max.x) &&
         IsUsableRange(view_.min.y, view_.max.y) && view_.min.z != view_.max.z;
}

void pglViewport::Projection() {
  glOrtho(view_.min.x, view_.max.x, view_.min.y, view_.max.y, view_.min.z, view_.max.z);
}

void pglViewport::Apply() {
  // Both matrices are reset on every pass so nothing from the previous frame accumulates; the
  // ortho box and then the transform are multiplied onto the modelview matrix.
  glViewport(x0_, y0_, width_, height_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glLoadIdentity();
  // A box no projection can show (zero or non-finite extent) draws nothing
  // instead of whatever an invalid projection would leave.
  if (!IsUsable()) return;
  Projection();
  transform_->Apply();
  glInitNames();
  pglRenderableObject::Draw(root_.get(), view_, 0);
}

void pglViewport::Pick(unsigned* buffer, int x, int y) {
  if (!buffer) return;
  glSelectBuffer(kPglSelectBufferSize, buffer);
  glViewport(x0_, y0_, width_, height_);
  glRenderMode(GL_SELECT);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Window y grows downward and OpenGL's grows upward, hence height_ - y; the pick region is 4 by
  // 4 pixels around the point.
  gluPickMatrix(x, height_ - y, 4, 4, viewport);
  glMatrixMode(GL_MODELVIEW);
  glInitNames();
  glLoadIdentity();
  // An unusable box returns while still in GL_SELECT mode; the caller's glRenderMode(GL_RENDER)
  // then ends the pass.
  if (!IsUsable()) return;
  Projection();
  transform_->Apply();
  pglRenderableObject::Draw(root_.get(), view_, kPglSelectionPass);
}

void pglViewport::Pan(double dx, double dy) {
  view_.min.x = static_cast<float>(view_.min.x + dx);
  view_.max.x = static_cast<float>(view_.max.x + dx);
  view_.min.y = static_cast<float>(view_.min.y + dy);
  view_.max.y = static_cast<float>(view_.max.y + dy);
  ComputeFactors();
}

void pglViewport::SetXRange(double x1, double x2) {
  view_.min.x = static_cast<float>(x1);
  view_.max.x = static_cast<float>(x2);
  view_.Normalize();
  ComputeFactors();
}

void pglViewport::SetYRange(double y1, double y2) {
  view_.min.y = static_cast<float>(y1);
  view_.max.y = static_cast<float>(y2);
  view_.Normalize();
  ComputeFactors();
}

void pglViewport::SetRange(double x1, double x2, double y1, double y2) {
  view_.min.x = static_cast<float>(x1);
  view_.max.x = static_cast<float>(x2);
  view_.min.y = static_cast<float>(y1);
  view_.max.y = static_cast<float>(y2);
  view_.Normalize();
  ComputeFactors();
}

void pglViewport::SetBox(const pglBox& box) {
  // A reversed box stays reversed here and then fails IsUsable, so Apply draws nothing.
  view_.min = box.min;
  view_.max = box.max;
  ComputeFactors();
}

void pglViewport::AutoScaleAxis(int axis) {
  if (axis > 3) axis = 3;
  if (axis < 0) axis = 0;
  root_->RecomputeBounds();
  if (root_->HasBounds()) {
    const pglBox bounds = root_->GetBounds();
    const double lo = bounds.min[axis], hi = bounds.max[axis];
    const double extent = hi - lo;
    if (extent != 0) {
      // The margin factor scales the whole extent: y from 0 to 10 with factor 1.2 adds 1 on each
      // side, giving -1 to 11.
      const double half = (margins_[axis] * extent - extent) * 0.5;
      view_.min[axis] = static_cast<float>(lo - half);
      view_.max[axis] = static_cast<float>(hi + half);
    }
  }
  ComputeFactors();
  Refresh();
}

void pglViewport::AutoScale() {
  root_->RecomputeBounds();
  if (!root_->HasBounds()) {
    ComputeFactors();
    Refresh();
    return;
  }
  pglBox bounds = root_->GetBounds();
  const double dx = static_cast<double>(bounds.max.x) - bounds.min.x;
  const double dy = static_cast<double>(bounds.max.y) - bounds.min.y;
  // Returns before ComputeFactors and Refresh, so the view and its factors stay as they were.
  if (dx == 0 || dy == 0) return;
  bounds.min.z = -10000;
  bounds.max.z = 10000;
  const double hx = (margins_.x * dx - dx) * 0.5;
  const double hy = (margins_.y * dy - dy) * 0.5;
  // The whole corners are copied first so that w also follows the bounds.
  view_.min = bounds.min;
  view_.max = bounds.max;
  view_.min.x = static_cast<float>(bounds.min.x - hx);
  view_.max.x = static_cast<float>(bounds.max.x + hx);
  view_.min.y = static_cast<float>(bounds.min.y - hy);
  view_.max.y = static_cast<float>(bounds.max.y + hy);
  ComputeFactors();
  Refresh();
}

bool pglViewport::Contains(int x, int y) const { return x >= 0 && x <= width_ && y >= 0 && y <= height_; }

void pglViewport::Refresh() {
  if (canvas_) canvas_->Refresh(true);
}
