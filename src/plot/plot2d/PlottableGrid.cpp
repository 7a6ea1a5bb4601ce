/*
 * Works out grid line positions for each axis and then draws them. ComputeGridLines handles each
 * axis on its own. Mode 3 maps the axis tick values to pixels; the other modes step evenly from
 * the pixel origin by a step that PixelStep derives from the spacing. Draw draws the columns top
 * to bottom and the rows across, each with its own pen.
 */
#include "plot/plot2d/PlottableGrid.h"

#include <cmath>
#include <wx/dc.h>

#include "plot/plot2d/AliasedDrawing.h"
#include "plot/plot2d/AxisTicks.h"

namespace {

// Pixel step of the fixed-spacing modes; at least one pixel.
int PixelStep(uint8_t mode, double spacing, double worldPerPixel, int pixelExtent) {
  // Mode 1 turns world units into pixels: spacing 0.5 at 0.01 per pixel gives 50. Mode 2 divides
  // the extent: 400 / 8 = 50. Unknown modes step by 1.
  double step = 1;
  switch (mode) {
    case 0: step = spacing; break;
    case 1: step = spacing / worldPerPixel; break;
    case 2: step = pixelExtent / spacing; break;
    default: break;
  }
  if (!(step >= 1)) return 1;  // also NaN
  // A step larger than the extent becomes the extent itself, which leaves no lines inside the
  // view.
  if (step > pixelExtent) return pixelExtent > 0 ? pixelExtent : 1;
  return static_cast<int>(step);
}

std::vector<int> FixedLines(uint8_t mode, double spacing, double worldPerPixel, int origin, int extent) {
  std::vector<int> lines;
  int step = PixelStep(mode, spacing, worldPerPixel, extent);
  // Lines start one step in and stop before the far edge: origin 10, extent 100 and step 30 give
  // 40, 70 and 100. The 64-bit counter avoids overflow near the int limit.
  for (int64_t p = int64_t{origin} + step; p < int64_t{origin} + extent; p += step)
    lines.push_back(static_cast<int>(p));
  return lines;
}

}  // namespace

GridLines ComputeGridLines(const plot_viewport_t& v, uint8_t verticalMode, double verticalSpacing,
                           uint8_t horizontalMode, double horizontalSpacing) {
  GridLines lines;
  if (verticalMode == 3) {
    for (double x : ComputeAxisTicks(v.left, v.right).values) lines.columns.push_back(v.XToPixel(x));
  } else {
    lines.columns = FixedLines(verticalMode, verticalSpacing, v.xPerPixel, v.pixelLeft, v.pixelWidth);
  }
  if (horizontalMode == 3) {
    for (double y : ComputeAxisTicks(v.bottom, v.top).values) lines.rows.push_back(v.YToPixel(y));
  } else {
    // -negYPerPixel is the positive world height per pixel, needed by mode 1.
    lines.rows = FixedLines(horizontalMode, horizontalSpacing, -v.negYPerPixel, v.pixelTop, v.pixelHeight);
  }
  return lines;
}

PlottableGrid::PlottableGrid()
    : verticalPen_(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH), horizontalPen_(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH) {
  redrawNeeded_ = true;
}

void PlottableGrid::SetVerticalMode(uint8_t mode, double spacing) {
  verticalMode_ = mode;
  verticalSpacing_ = spacing;
}

void PlottableGrid::SetHorizontalMode(uint8_t mode, double spacing) {
  horizontalMode_ = mode;
  horizontalSpacing_ = spacing;
}

void PlottableGrid::Draw(wxDC& dc, plot_viewport_t& v) {
  GridLines lines = ComputeGridLines(v, verticalMode_, verticalSpacing_, horizontalMode_, horizontalSpacing_);
  AliasedDrawing aliased(dc);
  dc.SetPen(verticalPen_);
  for (int x : lines.columns) dc.DrawLine(x, v.pixelTop, x, v.pixelTop + v.pixelHeight);
  dc.SetPen(horizontalPen_);
  for (int y : lines.rows) dc.DrawLine(v.pixelLeft, y, v.pixelLeft + v.pixelWidth, y);
}
