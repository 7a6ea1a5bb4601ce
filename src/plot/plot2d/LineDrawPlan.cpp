/*
 * Turns a stream of data points into a LineDrawPlan. Add maps each point to pixels and gathers
 * consecutive points in one pixel column into a run. A NaN coordinate closes the current segment
 * and marks the valid points on both sides of the gap. FlushColumn writes a run's kept points, and
 * EndSegment records where a segment ends and whether it is dense. Finish must follow the last
 * Add, or the open run and segment never reach the plan.
 */
#include "plot/plot2d/LineDrawPlan.h"

#include <cmath>

LineDrawPlanner::LineDrawPlanner(const plot_viewport_t& view, LineDrawPlan& plan) : view_(view), plan_(plan) {
  // The plan is emptied here, so each planner builds its plan from scratch; the plan and view must
  // outlive the planner.
  plan_.Clear();
}

void LineDrawPlanner::FlushColumn() {
  if (!runOpen_) return;
  auto& pts = plan_.points;
  pts.push_back(runFirst_);
  // Example: a run with y values 3, 1, 7, 2, 4 keeps low 1 (index 1) and high 7 (index 2), so it
  // emits 3, 1, 7, 4.
  if (runCount_ > 2) {
    // The extremes in the order they came, skipping those that are the
    // first or the last point themselves.
    const wxPoint* a = &runLow_;
    const wxPoint* b = &runHigh_;
    size_t ai = runLowIndex_, bi = runHighIndex_;
    if (bi < ai) {
      std::swap(a, b);
      std::swap(ai, bi);
    }
    if (ai != 0 && ai != runCount_ - 1) pts.push_back(*a);
    if (bi != 0 && bi != runCount_ - 1 && bi != ai) pts.push_back(*b);
  }
  // A run of one point emits only its first point.
  if (runCount_ > 1) pts.push_back(runLast_);
  runOpen_ = false;
}

void LineDrawPlanner::EndSegment() {
  FlushColumn();
  size_t start = plan_.segmentEnds.empty() ? 0 : plan_.segmentEnds.back();
  // Consecutive NaNs, or a NaN before any point, add no empty segment.
  if (plan_.points.size() <= start) return;
  // A single-point segment is never dense.
  bool dense = plan_.points.size() - start > 1;
  for (size_t i = start + 1; dense && i < plan_.points.size(); ++i) {
    int step = plan_.points[i].x - plan_.points[i - 1].x;
    dense = step == 0 || step == 1;
  }
  plan_.segmentEnds.push_back(plan_.points.size());
  plan_.segmentDense.push_back(dense);
}

void LineDrawPlanner::Add(double x, double y) {
  bool valid = !std::isnan(x) && !std::isnan(y);
  wxPoint p;
  if (valid) p = wxPoint(view_.XToPixel(x), view_.YToPixel(y));

  if (!valid) {
    // The last valid point before a gap gets a mark.
    if (previousValid_) plan_.gapMarks.push_back(previous_);
    EndSegment();
  } else {
    // The first valid point after a gap gets a mark, but not the very first point of the line.
    if (!first_ && !previousValid_) plan_.gapMarks.push_back(p);
    // Ties keep the earlier extreme, because only a strictly lower or higher y replaces it.
    if (runOpen_ && p.x == runFirst_.x) {
      if (p.y < runLow_.y) {
        runLow_ = p;
        runLowIndex_ = runCount_;
      }
      if (p.y > runHigh_.y) {
        runHigh_ = p;
        runHighIndex_ = runCount_;
      }
      runLast_ = p;
      ++runCount_;
    } else {
      // The previous column is flushed first, so the points stay in input order.
      FlushColumn();
      runOpen_ = true;
      runFirst_ = runLow_ = runHigh_ = runLast_ = p;
      runLowIndex_ = runHighIndex_ = 0;
      runCount_ = 1;
    }
  }
  previousValid_ = valid;
  previous_ = p;
  first_ = false;
}

void LineDrawPlanner::Finish() { EndSegment(); }
