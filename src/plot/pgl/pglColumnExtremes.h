// Which points of a line strip a view needs: where many points fall on one
// pixel column, their first, lowest, highest and last point cover the same
// pixels, so a day of values on a 1,000-pixel plot draws a few thousand
// vertices instead of tens of thousands.
#pragma once

#include <cstdint>
#include <vector>

#include "plot/pgl/pglTypes.h"

// Window pixel x = scale * x + offset and y = yScale * y + yOffset, for
// views where the window x of a point depends on its x alone and its window
// y on its y alone (no rotation). Not usable: draw every point.
struct pglColumnMapping {
  bool usable = false;
  double scale = 0;
  double offset = 0;
  double yScale = 0;
  double yOffset = 0;
  bool operator==(const pglColumnMapping&) const = default;
};

// The mapping the current projection, modelview and viewport give.
pglColumnMapping pglCurrentColumnMapping();

// Feed the points in order; the indices (ascending) of those to keep are
// appended to `kept`. Within a run of points on one pixel column the path
// covers every row between its lowest and highest point, so only the rows
// at its ends need the original segments: kept are the run's first and last
// point, its lowest and highest, and every point on the two end rows with
// its neighbours. Points not finite or too near a column's edge to be sure
// where the renderer puts them are always kept.
class pglColumnExtremes {
 public:
  pglColumnExtremes(const pglColumnMapping& mapping, std::vector<uint32_t>* kept) : mapping_(mapping), kept_(kept) {}
  void Add(uint32_t index, double x, double y);
  void Finish() { Flush(); }

 private:
  void Flush();

  pglColumnMapping mapping_;
  std::vector<uint32_t>* kept_;
  bool open_ = false;
  double column_ = 0;
  uint32_t first_ = 0;
  std::vector<double> rows_;  // window y of the run's points, in order
  std::vector<bool> keep_;
};
