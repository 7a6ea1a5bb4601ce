// Which tick labels a horizontal axis strip draws, so that no two of them,
// and none and a bound box, overlap however dense the ticks are.
#pragma once

#include <cstddef>
#include <vector>

// One tick's label as it would be drawn: its value and its pixel columns.
struct AxisLabelSpan {
  double value = 0;
  int left = 0;
  int right = 0;  // one past the last column
};

// The labels to draw, as indexes into `labels` (given left to right, one
// per tick, `step` apart). Every k-th tick is labelled, counted from zero so
// that the labelled values are multiples of k steps, with the smallest k
// that keeps neighbouring labels `gap` pixels apart; labels that would reach
// left of `leftEnd` or right of `rightStart` (the bound boxes, less the gap)
// are left out.
std::vector<size_t> PickAxisLabels(const std::vector<AxisLabelSpan>& labels, double step, int leftEnd, int rightStart,
                                   int gap);
