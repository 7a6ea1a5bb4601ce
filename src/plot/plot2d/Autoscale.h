// The world rectangle that autoscale fits to a set of object bounds.
#pragma once

#include <vector>

#include "plot/plot2d/PlottableObject.h"

struct AutoscaleSettings {
  bool niceX = false;  // round the x range outward to tick steps
  bool niceY = true;
  double xMargin = 0.0;  // fraction of the span added on each side
  double yMargin = 0.0;
};

// Union of the bounds, widened by 0.5 on each side of a zero span, then by
// the margins, then rounded to tick steps. False when there are no bounds or
// the result is not a finite rectangle.
bool ComputeAutoscaleBounds(const std::vector<plot_bounds_t>& bounds, const AutoscaleSettings& settings,
                            plot_bounds_t& result);
