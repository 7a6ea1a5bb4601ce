// Grid lines across the plot area, at the axis ticks or at a fixed spacing.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/pen.h>

#include "plot/plot2d/PlottableObject.h"

struct GridLines {
  std::vector<int> columns;  // pixel columns of the vertical lines
  std::vector<int> rows;     // pixel rows of the horizontal lines
};

// Spacing modes: 0 the spacing in pixels, 1 the spacing in world units,
// 2 the plot size divided by the spacing, 3 at the axis ticks.
GridLines ComputeGridLines(const plot_viewport_t& view, uint8_t verticalMode, double verticalSpacing,
                           uint8_t horizontalMode, double horizontalSpacing);

class PlottableGrid : public PlottableObject {
 public:
  PlottableGrid();

  void SetVerticalPen(const wxPen& pen) { verticalPen_ = pen; }
  void SetHorizontalPen(const wxPen& pen) { horizontalPen_ = pen; }
  void SetVerticalMode(uint8_t mode, double spacing);
  void SetHorizontalMode(uint8_t mode, double spacing);

  void Draw(wxDC& dc, plot_viewport_t& view) override;

 private:
  uint8_t verticalMode_ = 3;
  double verticalSpacing_ = 5.0;
  wxPen verticalPen_;
  uint8_t horizontalMode_ = 3;
  double horizontalSpacing_ = 5.0;
  wxPen horizontalPen_;
};
