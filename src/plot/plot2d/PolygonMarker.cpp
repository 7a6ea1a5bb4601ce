/*
 * Puts `sides` corners on a circle of radius `size`, going clockwise from the top with y pointing
 * down; an even count is turned back half a step.
 */
#include "plot/plot2d/PolygonMarker.h"

#include <cmath>

std::vector<wxPoint> RegularPolygonVertices(int sides, int size) {
  std::vector<wxPoint> vertices;
  if (sides <= 0) return vertices;
  const double step = 2 * M_PI / sides;
  for (int i = 0; i < sides; ++i) {
    double a = i * step;
    // For a square the step is 90°, so the first corner sits at -45°, which is upper left.
    if (sides % 2 == 0) a -= step / 2;
    vertices.emplace_back(static_cast<int>(std::sin(a) * size), -static_cast<int>(std::cos(a) * size));
  }
  return vertices;
}
