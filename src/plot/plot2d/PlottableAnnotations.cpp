/*
 * Holds text annotations at world positions and draws each one as a marker with a label. Every
 * setter takes the object's lock, updates the stored list or style and sets redrawNeeded_. Draw
 * copies that state under the lock and then draws without holding it: it maps each position to
 * pixels, measures the label texts and draws the markers. PlaceAnnotationLabels is kept free of
 * drawing so it can be checked alone; it works out where each label goes. A polygon cache is
 * rebuilt from the side count and marker size whenever one of them changes in a way that matters.
 */
#include "plot/plot2d/PlottableAnnotations.h"

#include <wx/dc.h>

#include "plot/plot2d/PolygonMarker.h"

std::vector<wxPoint> PlaceAnnotationLabels(const AnnotationLayoutStyle& style, const plot_viewport_t& v,
                                           const std::vector<wxPoint>& pixels, const std::vector<wxSize>& textSizes) {
  std::vector<wxPoint> labels;
  labels.reserve(pixels.size());
  // Marker styles 0 to 3 put the label m + 5 px right of the point, so the default size 3 gives 8.
  // A hidden marker leaves the offset at 0.
  int d = 0;  // how far right of the point the label starts; carries over
  int s = 0;  // how far below the unshifted row it stands; carries over
  const int m = style.markerSize;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const wxPoint& p = pixels[i];
    if (style.showMarkers) {
      switch (style.markerStyle) {
        case 0:
        case 1:
        case 2:
        case 3: d = m + 5; break;
        case 4:
          if (style.orientation == wxHORIZONTAL)
            s = -8;
          else if (style.orientation == wxVERTICAL)
            d = 5;
          break;
        case 5: d = style.iconSize.x / 2 + 5; break;
        default: break;
      }
    }
    // Missing sizes count as zero height, so the label sits on the point's row.
    const int th = i < textSizes.size() ? textSizes[i].y : 0;
    if (style.orientation == wxVERTICAL) {
      // Staggering moves each vertical label one text height lower than the one before: with 14 px
      // text, the third label (i = 2) starts at y 28.
      int t = style.staggerLabels ? th * static_cast<int>(i) : 0;
      s = t;
      if (style.labelPosition == wxTOP)
        labels.emplace_back(p.x + d, t);
      else if (style.labelPosition == wxCENTRE)
        labels.emplace_back(p.x + d, v.pixelHeight / 2 - 2 * th);
      else
        labels.emplace_back(p.x + d, v.pixelHeight - 4 * th);
    } else if (style.orientation == wxHORIZONTAL) {
      // Horizontal labels start at the plot's left edge, one text height above the point's row
      // plus s.
      labels.emplace_back(v.pixelLeft + d, p.y - th + s);
    } else {
      labels.emplace_back(p.x + d, p.y - th + s);
    }
  }
  return labels;
}

PlottableAnnotations::PlottableAnnotations() {
  drawsWithPen_ = true;
  fillsWithBrush_ = true;
  colour_ = *wxRED;
  pen_ = *wxRED_PEN;
  brush_ = *wxRED_BRUSH;
  // Builds the cache for the default four sides at the default size.
  RebuildPolygon();
}

void PlottableAnnotations::AddAnnotation(const complex_t& position, const wxString& text) {
  AddAnnotationRecord(plot_annotation_t(position, text));
}

void PlottableAnnotations::AddAnnotationRecord(const plot_annotation_t& annotation) {
  cpMutexLocker lock(mutex_);
  annotations_.push_back(annotation);
  redrawNeeded_ = true;
}

void PlottableAnnotations::Clear() {
  cpMutexLocker lock(mutex_);
  annotations_.clear();
  redrawNeeded_ = true;
}

size_t PlottableAnnotations::GetCount() const {
  cpMutexLocker lock(mutex_);
  return annotations_.size();
}

std::vector<plot_annotation_t> PlottableAnnotations::GetAnnotations() const {
  cpMutexLocker lock(mutex_);
  return annotations_;
}

void PlottableAnnotations::SetMarkerStyle(int style) {
  cpMutexLocker lock(mutex_);
  redrawNeeded_ = true;
  // Styles outside 0 to 5 are ignored, but a redraw is still flagged.
  if (style < 0 || style >= 6) return;
  style_.markerStyle = style;
  // Triangle and square fix the side count; style 3 keeps whatever SetPolygonSides chose.
  if (style == 1) polygonSides_ = 3;
  if (style == 2) polygonSides_ = 4;
  if (style == 1 || style == 2) RebuildPolygon();
}

void PlottableAnnotations::SetPolygonSides(int sides) {
  cpMutexLocker lock(mutex_);
  redrawNeeded_ = true;
  // Counts outside 3 to 8 are ignored.
  if (sides < 3 || sides > 8) return;
  polygonSides_ = sides;
  RebuildPolygon();
}

void PlottableAnnotations::SetMarkerSize(int size) {
  cpMutexLocker lock(mutex_);
  redrawNeeded_ = true;
  if (size == style_.markerSize) return;
  style_.markerSize = size;
  // Only the polygon styles use the cache, so it is rebuilt only for them.
  if (style_.markerStyle >= 1 && style_.markerStyle <= 3) RebuildPolygon();
}

void PlottableAnnotations::SetOrientation(int orientation) {
  cpMutexLocker lock(mutex_);
  style_.orientation = orientation;
  redrawNeeded_ = true;
}

void PlottableAnnotations::SetLabelPosition(int position) {
  cpMutexLocker lock(mutex_);
  style_.labelPosition = position;
  redrawNeeded_ = true;
}

void PlottableAnnotations::SetStaggerLabels(bool stagger) {
  cpMutexLocker lock(mutex_);
  style_.staggerLabels = stagger;
  redrawNeeded_ = true;
}

void PlottableAnnotations::ShowLabels(bool show) {
  cpMutexLocker lock(mutex_);
  showLabels_ = show;
  redrawNeeded_ = true;
}

void PlottableAnnotations::ShowMarkers(bool show) {
  cpMutexLocker lock(mutex_);
  style_.showMarkers = show;
  redrawNeeded_ = true;
}

void PlottableAnnotations::SetIcon(const wxIcon& icon) {
  cpMutexLocker lock(mutex_);
  icon_ = icon;
  // An invalid icon gives a zero size, so labels and centring ignore it.
  style_.iconSize = icon.IsOk() ? wxSize(icon.GetWidth(), icon.GetHeight()) : wxSize();
  redrawNeeded_ = true;
}

void PlottableAnnotations::RebuildPolygon() { polygon_ = RegularPolygonVertices(polygonSides_, style_.markerSize); }

void PlottableAnnotations::Draw(wxDC& dc, plot_viewport_t& v) {
  // Copy under the lock, draw without it: the device thread only ever waits
  // for the copy.
  std::vector<plot_annotation_t> annotations;
  AnnotationLayoutStyle style;
  std::vector<wxPoint> polygon;
  wxIcon icon;
  bool showLabels;
  {
    cpMutexLocker lock(mutex_);
    // Nothing to draw; the lock is released on return.
    if (annotations_.empty()) return;
    annotations = annotations_;
    style = style_;
    polygon = polygon_;
    icon = icon_;
    showLabels = showLabels_;
  }
  dc.SetPen(pen_);
  dc.SetBrush(brush_);
  // Labels share the pen's colour.
  dc.SetTextForeground(pen_.IsOk() ? pen_.GetColour() : wxNullColour);
  dc.SetFont(font_);

  std::vector<wxPoint> pixels;
  std::vector<wxSize> sizes;
  for (const auto& a : annotations) {
    pixels.emplace_back(v.XToPixel(a.position.re), v.YToPixel(a.position.im));
    // Hidden labels and empty texts are measured as zero, so they add no offset in the layout.
    sizes.push_back(showLabels && !a.text.empty() ? dc.GetTextExtent(a.text) : wxSize(0, 0));
  }

  if (style.showMarkers) {
    const int m = style.markerSize;
    for (const wxPoint& p : pixels) {
      switch (style.markerStyle) {
        // The circle is drawn in a 2m square centred on the point, so its radius is m.
        case 0: dc.DrawEllipse(p.x - m, p.y - m, 2 * m, 2 * m); break;
        case 1:
        case 2:
        case 3:
          if (!polygon.empty())
            dc.DrawPolygon(static_cast<int>(polygon.size()), polygon.data(), p.x, p.y, wxODDEVEN_RULE);
          break;
        case 4:
          if (style.orientation == wxHORIZONTAL)
            dc.DrawLine(v.pixelLeft, p.y, v.pixelLeft + v.pixelWidth, p.y);
          else if (style.orientation == wxVERTICAL)
            dc.DrawLine(p.x, v.pixelTop, p.x, v.pixelTop + v.pixelHeight);
          break;
        case 5:
          if (icon.IsOk()) dc.DrawIcon(icon, p.x - style.iconSize.x / 2, p.y - style.iconSize.y / 2);
          break;
        default: break;
      }
    }
  }
  if (!showLabels) return;
  std::vector<wxPoint> labels = PlaceAnnotationLabels(style, v, pixels, sizes);
  for (size_t i = 0; i < annotations.size(); ++i)
    if (!annotations[i].text.empty()) dc.DrawText(annotations[i].text, labels[i]);
}
