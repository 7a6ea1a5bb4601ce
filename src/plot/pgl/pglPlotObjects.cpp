/*
 * Draws plot objects with immediate-mode OpenGL: a line of points coloured through a value
 * gradient, a horizontal band, text strings, and a constant line with a label. The gradient line
 * and the strings compile into display lists. A change calls Invalidate, and BuildList then draws
 * again from the stored points or text, under the point store's lock. The constant line draws its
 * label as a child object, moves the label to the line on each render, and posts a change notice
 * when its position is set.
 */
#include "plot/pgl/pglPlotObjects.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <algorithm>
#include <wx/defs.h>

#include "plot/pgl/pglDefaultFont.h"
#include "plot/pgl/pglViewport.h"

JEX_DATA_STORE_INSTANTIATE(pglGradientPointDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(pglGradientPointDataStore_base);

pglColor pglGradientColor(const pglColorGradient& stops, double value) {
  if (stops.empty()) return pglColor(0, 0, 0, 1);
  const pglGradientStop& first = stops.front();
  // Below the first stop, or with a single stop, the first colour holds; the stops are taken as
  // ascending.
  if (stops.size() == 1 || value < first.value) return pglColor(first.r, first.g, first.b, first.a);
  for (size_t i = 1; i < stops.size(); ++i) {
    if (!(value < stops[i].value)) continue;
    const pglGradientStop& hi = stops[i];
    const pglGradientStop& lo = stops[i - 1];
    // hi is the first stop above value and lo the one before it, so lo.value <= value < hi.value
    // and the divisor is never zero. Example: stops at 0 and 10 with value 2.5 give h = (2.5 - 10)
    // / (0 - 10) = 0.75, which is 75% of the lower colour and 25% of the upper.
    const double h = (value - hi.value) / (lo.value - hi.value);
    auto blend = [h](float a, float b) { return static_cast<float>(a * (1 - h) + b * h); };
    return pglColor(blend(hi.r, lo.r), blend(hi.g, lo.g), blend(hi.b, lo.b), blend(hi.a, lo.a));
  }
  const pglGradientStop& last = stops.back();
  return pglColor(last.r, last.g, last.b, last.a);
}

pglGradientLine::pglGradientLine() : pglDisplayListObject("pglGradientLine") {
  SetUseOwnTransform(false);
  SetBounds(pglBox(), true);
  SetSelectable(true);
  SetColor(pglColor::Black);
}

void pglGradientLine::Clear() {
  points_.Lock();
  points_.Clear();
  SetBounds(pglBox(), true);
  // The extremes go back to opposite sentinels so the first point added sets both.
  lowest_ = DBL_MAX;
  highest_ = -DBL_MAX;
  points_.Unlock();
  Invalidate();
}

void pglGradientLine::AddPoint(double x, double y) {
  const pgl_gradient_point_t point{1.0f, static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f};
  const pglPoint vertex(point.x, point.y, point.z, point.w);
  points_.Lock();
  lastPoint_ = vertex;
  lowest_ = std::min(lowest_, static_cast<double>(point.value));
  highest_ = std::max(highest_, static_cast<double>(point.value));
  // The first point gives a zero-size box, and each later one widens it.
  if (points_.GetCount() == 0) {
    SetBounds(pglBox(vertex, vertex), true);
  } else {
    pglBox box = GetBounds();
    box.Extend(vertex);
    SetBounds(box, true);
  }
  points_.PushBack(point);
  // With a limit of 3, the fourth point pushes out the oldest; a negative limit counts as 0, which
  // drops each point as soon as it is added.
  if (limitPoints_ && points_.GetCount() > static_cast<uint32_t>(std::max(pointLimit_, 0))) points_.PopFront();
  points_.Unlock();
  Invalidate();
}

void pglGradientLine::SetData(const ComplexArray& array, double dx) {
  Clear();
  const uint32_t n = array.GetCount();
  points_.Lock();
  points_.Reserve(n);  // one allocation, not one every 128 points
  // AddPoint takes the lock itself, so the lock is released before the loop.
  points_.Unlock();
  // Example: dx 0.5 places the points at x 0, 0.5, 1 and so on, with y the real part.
  for (uint32_t i = 0; i < n; ++i) AddPoint(i * dx, array.Get(i).re);
}

void pglGradientLine::Render(const pglBox& box, int mode) {
  // The line is drawn by pixel column of the view: a zoom, pan or resize
  // compiles it again. The picking pass magnifies a few pixels and uses the
  // list as it is shown.
  if (!(mode & kPglSelectionPass)) {
    const pglColumnMapping mapping = pglCurrentColumnMapping();
    if (!(mapping == listMapping_)) {
      listMapping_ = mapping;
      Invalidate();
    }
  }
  pglDisplayListObject::Render(box, mode);
}

void pglGradientLine::BuildList(const pglBox&) {
  GetColor().Apply();
  glLineWidth(static_cast<float>(lineWidth_));
  glPointSize(static_cast<float>(pointSize_));
  points_.Lock();
  points_.MakeContiguous();
  const uint32_t n = points_.GetCount();
  auto vertex = [this](uint32_t i) {
    const pgl_gradient_point_t p = points_.Get(i);
    // With a gradient, each vertex takes its own colour from its value, over the line colour set
    // above.
    if (gradient_) pglGradientColor(*gradient_, p.value).Apply();
    glVertex4f(p.x, p.y, p.z, p.w);
  };
  if (drawLines_) {
    kept_.clear();
    // kept_ is rebuilt from scratch. When the mapping is usable, only the indexes it holds after
    // Finish are drawn; otherwise every point is drawn.
    if (listMapping_.usable) {
      pglColumnExtremes columns(listMapping_, &kept_);
      for (uint32_t i = 0; i < n; ++i) {
        const pgl_gradient_point_t p = points_.Get(i);
        columns.Add(i, p.x, p.y);
      }
      columns.Finish();
    }
    glBegin(GL_LINE_STRIP);
    if (listMapping_.usable)
      for (uint32_t i : kept_) vertex(i);
    else
      for (uint32_t i = 0; i < n; ++i) vertex(i);
    glEnd();
  }
  if (drawPoints_) {  // every point is a dot of its own
    glBegin(GL_POINTS);
    for (uint32_t i = 0; i < n; ++i) vertex(i);
    glEnd();
  }
  points_.Unlock();
}

pglHorizontalBand::pglHorizontalBand(double yFrom, double yTo, double z)
    : pglRenderableObject("pglRenderableObject"), yFrom_(yFrom), yTo_(yTo), z_(z) {}

void pglHorizontalBand::Render(const pglBox& box, int mode) {
  // The band is skipped in the picking pass, so it cannot be hit, and it spans the view's full
  // width at its own z.
  if (mode & kPglSelectionPass) return;
  glMatrixMode(GL_MODELVIEW);
  glBegin(GL_QUADS);
  GetColor().Apply();
  const float from = static_cast<float>(yFrom_), to = static_cast<float>(yTo_), z = static_cast<float>(z_);
  glVertex3f(box.min.x, from, z);
  glVertex3f(box.max.x, from, z);
  glVertex3f(box.max.x, to, z);
  glVertex3f(box.min.x, to, z);
  glEnd();
}

pglString::pglString(const wxString& text, FTPolygonFont* font, const char* name)
    : pglDisplayListObject(name), text_(text), font_(font) {
  SetColor(pglColor::Black);
}

void pglString::SetText(const wxString& text) {
  text_ = text;
  Invalidate();
}

void pglString::BuildList(const pglBox&) {
  FTPolygonFont* font = font_ ? font_ : pglDefaultFont;
  // With no font at all or no text, the list stays empty.
  if (!font || text_.empty()) return;
  const wxScopedCharBuffer utf8 = text_.utf8_str();
  font->Render(utf8.data(), -1, FTPoint(0, 0, 0), FTPoint(0, 0, 0), FTGL::RENDER_ALL);
}

pglScreenString::pglScreenString(const wxString& text, int orientation, FTPolygonFont* font, float scale,
                                 const char* name)
    : pglRenderableObject(name), string_(text, font, "pglString"), scale_(scale), orientation_(orientation) {
  SetColor(pglColor::Black);
}

void pglScreenString::Render(const pglBox& box, int mode) {
  if (viewport_) {
    pglTransform& t = string_.GetTransform();
    if (orientation_ == wxVERTICAL) t.rotZ = pglRotation(90, 0, 0, 1);
    // Scaling by world units per pixel keeps the text's on-screen size fixed at any zoom; a
    // vertical string is first turned 90 degrees about z.
    t.scale = pglScale(static_cast<float>(size_ * scale_ * viewport_->GetXPerPixel()),
                       static_cast<float>(size_ * scale_ * viewport_->GetYPerPixel()), 1);
    t.Rebuild();
  }
  Draw(&string_, box, mode);
}

pglConstantLine::pglConstantLine(const pglPoint& position)
    : pglRenderableObject("ConstantLine"),
      position_(position),
      label_("", wxHORIZONTAL, nullptr, 0.125f, "pglScreenString") {
  SetColor(pglColor::Black);
}

pglConstantLine::~pglConstantLine() = default;

void pglConstantLine::Render(const pglBox& box, int mode) {
  GetColor().Apply();
  glLineWidth(static_cast<float>(lineWidth_));
  glBegin(GL_LINES);
  const pglPoint& p = position_;
  // Axis 0 spans the view in x at the line's y, axis 1 spans it in y at the line's x, and axis 2
  // spans it in z. Any other axis draws nothing and leaves the label where it was.
  switch (axis_) {
    case 0:
      glVertex3d(box.min.x, p.y, p.z);
      glVertex3d(box.max.x, p.y, p.z);
      break;
    case 1:
      glVertex3d(p.x, box.min.y, p.z);
      glVertex3d(p.x, box.max.y, p.z);
      break;
    case 2:
      glVertex3d(p.x, p.y, box.min.z);
      glVertex3d(p.x, p.y, box.max.z);
      break;
    default: break;
  }
  glEnd();
  pglTranslation& at = label_.GetTransform().translation;
  switch (axis_) {
    case 0: at = pglTranslation(box.min.x, p.y, p.z); break;
    case 1: at = pglTranslation(p.x, box.min.y, p.z); break;
    case 2: at = pglTranslation(p.x, p.y, box.min.z); break;
    default: break;
  }
  label_.GetTransform().Rebuild();
  Draw(&label_, box, mode);
}

void pglConstantLine::SetPosition(double x, double y) {
  // Only the coordinate across the line moves; for axis 2 nothing changes, yet the notice is still
  // posted.
  if (axis_ == 0)
    position_.y = static_cast<float>(y);
  else if (axis_ == 1)
    position_.x = static_cast<float>(x);
  PostChangeNotice();
}
