// The 2-D plot's view: a world rectangle (vertical axis first) shown on a
// pixel rectangle, with the mapping between the two.
#pragma once

#include <cstdint>

struct plot_viewport_t {
  // The primary fields; equality looks at these eight only.
  double top = 1.0;   // world y at the upper edge
  double left = 0.0;  // world x at the left edge
  double height = 1.0;
  double width = 1.0;
  int32_t pixelTop = 0;
  int32_t pixelLeft = 0;
  int32_t pixelHeight = 100;
  int32_t pixelWidth = 100;

  // Derived from the above.
  double bottom = 0.0;  // top - height
  double right = 1.0;   // left + width
  int32_t pixelBottom = 100;
  int32_t pixelRight = 100;
  double xPerPixel = 0.01;      // width / pixel width (1.0 without pixels)
  double negYPerPixel = -0.01;  // -(height / pixel height) (-1.0 without pixels)

  // While set, moving the left (top) edge keeps the right (bottom) edge.
  bool keepRight = false;
  bool keepBottom = false;

  plot_viewport_t& Set(double top, double left, double height, double width, int32_t pixelTop, int32_t pixelLeft,
                       int32_t pixelHeight, int32_t pixelWidth);
  void SetTop(double t);
  void SetLeft(double l);
  void SetHeight(double h);
  void SetWidth(double w);
  // Derives right, bottom, the pixel edges and both factors from the primary fields.
  void Derive();
  void RecomputeFactors();

  bool operator==(const plot_viewport_t& other) const;
  bool operator!=(const plot_viewport_t& other) const { return !(*this == other); }

  // Pixel column / row of a world value. Values far outside the view are
  // clamped to a million pixels beyond the edges, so the result always fits
  // an int; NaN maps to the pixel origin of the view.
  int32_t XToPixel(double x) const;
  int32_t YToPixel(double y) const;
  double PixelToX(double column) const { return (column - pixelLeft) * xPerPixel + left; }
  double PixelToY(double row) const { return (row - pixelTop) * negYPerPixel + top; }

  // True when every world field and factor is finite and both extents are
  // positive: a view the plot can show.
  bool IsUsable() const;
};

// A reversed extent (negative width or height) is turned round so that the
// same edges are shown the right way up. Returns false for a view that cannot
// be shown (zero or non-finite extents); the view is then left as it was.
bool NormaliseViewport(plot_viewport_t& view);

// Farthest a mapped value may lie outside the view, in pixels.
inline constexpr double kPlotPixelClamp = 1.0e6;
