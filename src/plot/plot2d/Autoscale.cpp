/*
 * Merges the bounds of all objects into one rectangle, pads flat spans, adds the margins and can
 * snap each axis outward to tick steps, refusing any result that is not finite.
 */
#include "plot/plot2d/Autoscale.h"

#include <algorithm>
#include <cmath>

#include "plot/plot2d/AxisTicks.h"

bool ComputeAutoscaleBounds(const std::vector<plot_bounds_t>& bounds, const AutoscaleSettings& settings,
                            plot_bounds_t& result) {
  if (bounds.empty()) return false;
  plot_bounds_t b = bounds.front();
  for (const plot_bounds_t& o : bounds) {
    b.top = std::max(b.top, o.top);
    b.left = std::min(b.left, o.left);
    b.bottom = std::min(b.bottom, o.bottom);
    b.right = std::max(b.right, o.right);
  }
  // A flat span becomes 1 wide: top and bottom both 5 give 4.5 to 5.5, a yMargin of 0.1 then gives
  // 4.4 to 5.6, and niceY rounds that to 0 to 10.
  if (b.top == b.bottom) {
    b.top += 0.5;
    b.bottom -= 0.5;
  }
  if (b.right == b.left) {
    b.right += 0.5;
    b.left -= 0.5;
  }
  double sy = b.top - b.bottom;
  b.top += sy * settings.yMargin;
  b.bottom -= sy * settings.yMargin;
  double sx = b.right - b.left;
  b.left -= settings.xMargin * sx;
  b.right += settings.xMargin * sx;

  double step = 0;
  int exponent = 0;
  if (settings.niceX) CalcNiceAxisRange(b.left, b.right, step, exponent, 0);
  if (settings.niceY) CalcNiceAxisRange(b.bottom, b.top, step, exponent, 0);

  if (!std::isfinite(b.top) || !std::isfinite(b.bottom) || !std::isfinite(b.left) || !std::isfinite(b.right) ||
      !std::isfinite(b.top - b.bottom) || !std::isfinite(b.right - b.left))
    return false;
  result = b;
  return true;
}
