// Text annotations at world positions, each with a marker (circle, polygon,
// a line across the plot or an icon) and its text beside it. The device
// thread adds and clears them while the GUI thread draws: every operation
// takes the object's own lock.
#pragma once

#include <vector>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/string.h>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpMutex.h"
#include "plot/plot2d/PlottableObject.h"

struct plot_annotation_t {
  plot_annotation_t(const complex_t& position, const wxString& text) : position(position), text(text) {}
  complex_t position;  // x in the real part, y in the imaginary part
  wxString text;
};

// Where the markers and labels go: the layout rules on their own, so that
// they can be checked without drawing.
struct AnnotationLayoutStyle {
  int markerStyle = 0;
  int markerSize = 3;
  int orientation = 8;     // wxVERTICAL 8 or wxHORIZONTAL 4
  int labelPosition = 64;  // wxTOP 64, wxCENTRE 1, anything else: bottom
  bool staggerLabels = true;
  bool showMarkers = true;
  wxSize iconSize;
};

// Upper left corner of each annotation's label, for annotations at the given
// pixels with texts of the given extents.
std::vector<wxPoint> PlaceAnnotationLabels(const AnnotationLayoutStyle& style, const plot_viewport_t& view,
                                           const std::vector<wxPoint>& pixels, const std::vector<wxSize>& textSizes);

class PlottableAnnotations : public PlottableObject {
 public:
  PlottableAnnotations();

  void AddAnnotation(const complex_t& position, const wxString& text);
  void AddAnnotation(double x, double y, const wxString& text) { AddAnnotation(complex_t{x, y}, text); }
  void AddAnnotationRecord(const plot_annotation_t& annotation);
  void Clear();
  size_t GetCount() const;
  std::vector<plot_annotation_t> GetAnnotations() const;

  // 0 circle, 1 triangle, 2 square, 3 polygon, 4 line across the plot, 5 icon.
  void SetMarkerStyle(int style);
  void SetPolygonSides(int sides);  // 3 to 8
  void SetMarkerSize(int size);
  void SetOrientation(int orientation);
  void SetLabelPosition(int position);
  void SetStaggerLabels(bool stagger);
  void ShowLabels(bool show);
  void ShowMarkers(bool show);
  void SetIcon(const wxIcon& icon);

  void Draw(wxDC& dc, plot_viewport_t& view) override;

 private:
  void RebuildPolygon();

  mutable cpMutex mutex_;
  bool showLabels_ = true;
  std::vector<plot_annotation_t> annotations_;
  AnnotationLayoutStyle style_;
  wxIcon icon_;
  int polygonSides_ = 4;
  std::vector<wxPoint> polygon_;
};
