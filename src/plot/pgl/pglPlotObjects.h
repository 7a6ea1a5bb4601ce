// The drawables a plot puts into its canvas's root group: a data line whose
// vertices may take their colours from a gradient, a horizontal band across
// the view, a line at a constant coordinate across the view, and text in
// world units or at a size that stays the same on screen.
#pragma once

#include <cfloat>
#include <vector>
#include <wx/string.h>

#include "core/dsp/ComplexArray.h"
#include "plot/pgl/pglColumnExtremes.h"
#include "plot/pgl/pglRenderableObject.h"

class FTPolygonFont;
class pglViewport;

struct pgl_gradient_point_t {
  float value;  // picks the colour from the gradient
  float x, y, z, w;
};

JEX_DATA_STORE_RECORD(pglGradientPointDataStore_base, pgl_gradient_point_t, "pgl_gradient_point_t");
JEX_DATA_STORE_WRAPPER(pglGradientPointDataStore, pglGradientPointDataStore_base);

// Colour stops in ascending value order.
struct pglGradientStop {
  float value;
  float r, g, b, a;
};
using pglColorGradient = std::vector<pglGradientStop>;

// The colour a gradient gives a value: the first stop below the first
// value, the last one beyond the last, a blend between two stops.
pglColor pglGradientColor(const pglColorGradient& gradient, double value);

// A data line, compiled once into a display list and recompiled after its
// points or colour changed. AddPoint and the compile lock the point store;
// the box, the value range and the list's state are the GUI thread's, which
// adds the points in this system.
class pglGradientLine : public pglDisplayListObject {
 public:
  pglGradientLine();

  void Clear();
  // Appends (x, y) at z 1; the box grows to hold it (and never shrinks when
  // the point limit drops old points).
  void AddPoint(double x, double y);
  // Clear, then one point per element: x from 0 in steps of dx, y the real part.
  void SetData(const ComplexArray& array, double dx);
  void Render(const pglBox& box, int mode) override;
  void BuildList(const pglBox& box) override;

  // Not owned; null: the line's own colour.
  void SetGradient(const pglColorGradient* gradient) {
    gradient_ = gradient;
    Invalidate();
  }
  void SetDrawLines(bool on) {
    drawLines_ = on;
    Invalidate();
  }
  void SetDrawPoints(bool on) {
    drawPoints_ = on;
    Invalidate();
  }
  void SetLineWidth(double width) {
    lineWidth_ = width;
    Invalidate();
  }
  void SetPointSize(double size) {
    pointSize_ = size;
    Invalidate();
  }
  // At most `limit` points: older ones are dropped from the head.
  void SetPointLimit(bool on, int limit) {
    limitPoints_ = on;
    pointLimit_ = limit;
  }

  pglGradientPointDataStore& GetPoints() { return points_; }
  uint32_t GetPointCount() const { return points_.GetCount(); }
  double GetLowestValue() const { return lowest_; }
  double GetHighestValue() const { return highest_; }
  const pglPoint& GetLastPoint() const { return lastPoint_; }

 private:
  pglGradientPointDataStore points_;
  const pglColorGradient* gradient_ = nullptr;
  bool drawLines_ = true;
  double lineWidth_ = 1.0;
  bool drawPoints_ = false;
  double pointSize_ = 2.0;
  double lowest_ = DBL_MAX;
  double highest_ = -DBL_MAX;
  bool limitPoints_ = false;
  int pointLimit_ = 5000;
  pglPoint lastPoint_;
  // The view's pixel columns the list was compiled for.
  pglColumnMapping listMapping_;
  std::vector<uint32_t> kept_;
};

// A band from y1 to y2 across the whole visible x range, in its colour (the
// fill). Never picked.
class pglHorizontalBand : public pglRenderableObject {
 public:
  pglHorizontalBand(double yFrom, double yTo, double z);
  void Render(const pglBox& box, int mode) override;
  // The owner repaints.
  void SetRange(double yFrom, double yTo) {
    yFrom_ = yFrom;
    yTo_ = yTo;
  }
  double GetFrom() const { return yFrom_; }
  double GetTo() const { return yTo_; }

 private:
  double yFrom_, yTo_, z_;
};

// Text drawn with a polygon font in world units, compiled into a display
// list. Without a font of its own it uses the shared default font.
class pglString : public pglDisplayListObject {
 public:
  pglString(const wxString& text, FTPolygonFont* font, const char* name);
  void SetText(const wxString& text);
  const wxString& GetText() const { return text_; }
  void BuildList(const pglBox& box) override;

 private:
  wxString text_;
  FTPolygonFont* font_;
};

// Text that keeps its size on screen: scaled by the world-per-pixel factors
// of a viewport when one is set.
class pglScreenString : public pglRenderableObject {
 public:
  pglScreenString(const wxString& text, int orientation, FTPolygonFont* font, float scale, const char* name);
  void Render(const pglBox& box, int mode) override;
  void SetText(const wxString& text) { string_.SetText(text); }
  const wxString& GetText() const { return string_.GetText(); }
  // Not owned; null: drawn at the string's own scale.
  void SetViewport(pglViewport* viewport) { viewport_ = viewport; }
  void SetSize(int size) { size_ = size; }
  pglString& GetString() { return string_; }

 private:
  pglViewport* viewport_ = nullptr;
  pglString string_;
  int size_ = 12;
  float scale_;
  int orientation_;
};

// A line across the whole view at a constant coordinate: axis 0 runs along x
// at the position's y, axis 1 along y at its x, axis 2 along z. Its label
// sits at the line's start.
class pglConstantLine : public pglRenderableObject {
 public:
  explicit pglConstantLine(const pglPoint& position);
  ~pglConstantLine() override;

  void Render(const pglBox& box, int mode) override;
  // Axis 0 takes y, axis 1 takes x, axis 2 neither; then the change notice
  // is posted either way.
  void SetPosition(double x, double y);
  void SetLineWidth(double width) { lineWidth_ = width; }
  double GetLineWidth() const { return lineWidth_; }
  uint8_t GetAxis() const { return axis_; }
  void SetAxis(uint8_t axis) { axis_ = axis; }
  const pglPoint& GetPosition() const { return position_; }
  // Moves the line without a notice (the owner placing it).
  void SetPositionPoint(const pglPoint& position) { position_ = position; }
  pglScreenString& GetLabel() { return label_; }

 private:
  uint8_t axis_ = 1;
  pglPoint position_;
  pglScreenString label_;
  double lineWidth_ = 1.0;
};
