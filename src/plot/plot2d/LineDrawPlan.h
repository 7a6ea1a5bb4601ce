// What a data line draws for a view, worked out from its points before any
// drawing: pixel poly-lines split at NaN values, and the small circles that
// mark the points bordering each gap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>
#include <wx/gdicmn.h>

#include "plot/plot2d/PlotViewport.h"

struct LineDrawPlan {
  std::vector<wxPoint> points;      // all poly-line points, segment after segment
  std::vector<size_t> segmentEnds;  // end index (exclusive) of each segment in `points`
  // A dense segment steps at most one column right from point to point: it
  // is drawn as one vertical span a column, which covers the same pixels as
  // its poly-line and costs a fraction of stroking it.
  std::vector<bool> segmentDense;
  std::vector<wxPoint> gapMarks;  // centres of the 4 x 4 circles beside gaps

  void Clear() {
    points.clear();
    segmentEnds.clear();
    segmentDense.clear();
    gapMarks.clear();
  }

  // Calls fn(column, top row, bottom row) for each column of a dense
  // segment [begin, end): the rows its points take in that column, joined to
  // the previous column's last point.
  template <class Fn>
  void ForEachColumnSpan(size_t begin, size_t end, Fn&& fn) const {
    size_t i = begin;
    bool havePrevious = false;
    int previousX = 0, previousY = 0;
    while (i < end) {
      const int x = points[i].x;
      int lo = points[i].y, hi = points[i].y;
      if (havePrevious && previousX == x - 1) {
        lo = std::min(lo, previousY);
        hi = std::max(hi, previousY);
      }
      size_t j = i;
      for (; j < end && points[j].x == x; ++j) {
        lo = std::min(lo, points[j].y);
        hi = std::max(hi, points[j].y);
      }
      fn(x, lo, hi);
      havePrevious = true;
      previousX = x;
      previousY = points[j - 1].y;
      i = j;
    }
  }
};

// Builds the plan incrementally: feed the points in order, then Finish.
// Runs of points that fall on one pixel column are reduced to their first,
// lowest, highest and last point, which covers the same pixels: a line of
// 20,000 points on an 800-pixel plot draws a few thousand vertices.
class LineDrawPlanner {
 public:
  LineDrawPlanner(const plot_viewport_t& view, LineDrawPlan& plan);
  void Add(double x, double y);
  void Finish();

 private:
  void FlushColumn();
  void EndSegment();

  const plot_viewport_t& view_;
  LineDrawPlan& plan_;
  bool previousValid_ = false;
  bool first_ = true;
  wxPoint previous_;
  // The open column run: its first, lowest, highest (with their order) and last point.
  bool runOpen_ = false;
  wxPoint runFirst_, runLow_, runHigh_, runLast_;
  size_t runLowIndex_ = 0, runHighIndex_ = 0, runCount_ = 0;
};
