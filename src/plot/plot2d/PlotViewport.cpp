/*
 * Maps between a world rectangle and a pixel rectangle. Set and the single-edge setters write the
 * primary fields and then bring the derived edges and the per-pixel factors up to date; the keep
 * flags decide which edge a setter holds still. XToPixel and YToPixel divide by the factors and
 * clamp the result to a fixed distance beyond the view. NormaliseViewport works on a copy: it
 * turns reversed extents the right way round and commits the copy only when IsUsable accepts it.
 */
#include "plot/plot2d/PlotViewport.h"

#include <cmath>
#include <limits>

namespace {

int32_t ClampedPixel(double offset, int32_t origin) {
  // NaN would give no defined integer, so it maps to the view's pixel origin.
  if (std::isnan(offset)) return origin;
  if (offset > kPlotPixelClamp) offset = kPlotPixelClamp;
  if (offset < -kPlotPixelClamp) offset = -kPlotPixelClamp;
  // Adding in 64 bits avoids overflow when the origin is large: offset 5e9 with origin 10 is
  // clamped to 1e6 and gives 1000010. An offset of -0.7 truncates to 0 and gives the origin
  // itself.
  int64_t pixel = static_cast<int64_t>(offset) + origin;  // truncates toward zero
  if (pixel > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (pixel < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(pixel);
}

}  // namespace

plot_viewport_t& plot_viewport_t::Set(double t, double l, double h, double w, int32_t pt, int32_t pl, int32_t ph,
                                      int32_t pw) {
  top = t;
  left = l;
  height = h;
  width = w;
  pixelTop = pt;
  pixelLeft = pl;
  pixelHeight = ph;
  pixelWidth = pw;
  // Set starts from fresh extents, so neither edge is held.
  keepRight = false;
  keepBottom = false;
  Derive();
  return *this;
}

void plot_viewport_t::Derive() {
  bottom = top - height;
  right = left + width;
  pixelBottom = pixelTop + pixelHeight;
  pixelRight = pixelLeft + pixelWidth;
  RecomputeFactors();
}

void plot_viewport_t::RecomputeFactors() {
  // A zero pixel extent would divide by zero, so the factor becomes 1.0 or -1.0 instead.
  xPerPixel = pixelWidth == 0 ? 1.0 : width / pixelWidth;
  // The factor is negative because pixel rows grow downward: with top 1, height 1 and 100 pixel
  // rows it is -0.01, so YToPixel(0) = (0 - 1) / -0.01 = 100, the bottom row.
  negYPerPixel = pixelHeight == 0 ? -1.0 : -(height / pixelHeight);
}

void plot_viewport_t::SetTop(double t) {
  top = t;
  if (keepBottom) {
    // The bottom edge is held, so the height absorbs the move.
    height = t - bottom;
  } else {
    bottom = t - height;
    pixelBottom = pixelTop + pixelHeight;
  }
  RecomputeFactors();
}

void plot_viewport_t::SetLeft(double l) {
  left = l;
  if (keepRight) {
    width = right - l;
  } else {
    right = width + l;
    pixelRight = pixelWidth + pixelLeft;
  }
  RecomputeFactors();
}

void plot_viewport_t::SetHeight(double h) {
  height = h;
  bottom = top - h;
  pixelBottom = pixelHeight + pixelTop;
  keepBottom = false;
  RecomputeFactors();
}

void plot_viewport_t::SetWidth(double w) {
  width = w;
  right = left + w;
  pixelRight = pixelWidth + pixelLeft;
  keepRight = false;
  RecomputeFactors();
}

bool plot_viewport_t::operator==(const plot_viewport_t& o) const {
  return top == o.top && left == o.left && height == o.height && width == o.width && pixelTop == o.pixelTop &&
         pixelLeft == o.pixelLeft && pixelHeight == o.pixelHeight && pixelWidth == o.pixelWidth;
}

int32_t plot_viewport_t::XToPixel(double x) const { return ClampedPixel((x - left) / xPerPixel, pixelLeft); }

int32_t plot_viewport_t::YToPixel(double y) const { return ClampedPixel((y - top) / negYPerPixel, pixelTop); }

bool plot_viewport_t::IsUsable() const {
  using std::isfinite;
  return isfinite(top) && isfinite(left) && isfinite(height) && isfinite(width) && isfinite(bottom) &&
         isfinite(right) && height > 0 && width > 0 && isfinite(xPerPixel) && isfinite(negYPerPixel) &&
         xPerPixel != 0 && negYPerPixel != 0 && pixelWidth >= 0 && pixelHeight >= 0;
}

bool NormaliseViewport(plot_viewport_t& view) {
  plot_viewport_t v = view;
  if (v.width < 0) {
    // A reversed extent is flipped: left 5 with width -2 becomes left 3 with width 2, so the same
    // edges are shown.
    v.left += v.width;
    v.width = -v.width;
  }
  if (v.height < 0) {
    v.top -= v.height;
    v.height = -v.height;
  }
  bool keepRight = v.keepRight, keepBottom = v.keepBottom;
  v.Derive();
  v.keepRight = keepRight;
  v.keepBottom = keepBottom;
  if (!v.IsUsable()) return false;
  view = v;
  return true;
}
