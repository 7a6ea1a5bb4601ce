/*
 * Tries strides 1, 2, 3 and so on, keeping for each only the labels whose tick number is a
 * multiple of the stride and that fit between the bound boxes, and returns the first stride whose
 * kept labels do not crowd one another.
 */
#include "plot/plot2d/AxisLabelLayout.h"

#include <cmath>
#include <cstdint>

namespace {

// The tick's number counted from zero in steps.
int64_t TickNumber(double value, double step) {
  const double n = std::round(value / step);
  // A tick too far from zero for an exact int64 counts as tick 0, and so it is labelled at every
  // stride.
  return std::fabs(n) < 9e15 ? static_cast<int64_t>(n) : 0;
}

bool Labelled(const AxisLabelSpan& label, double step, int64_t stride) {
  const int64_t n = TickNumber(label.value, step);
  return n % stride == 0;
}

}  // namespace

std::vector<size_t> PickAxisLabels(const std::vector<AxisLabelSpan>& labels, double step, int leftEnd, int rightStart,
                                   int gap) {
  std::vector<size_t> picked;
  if (labels.empty() || !(step > 0) || !std::isfinite(step)) return picked;
  for (int64_t stride = 1; stride <= static_cast<int64_t>(labels.size()); ++stride) {
    picked.clear();
    bool apart = true;
    for (size_t i = 0; i < labels.size() && apart; ++i) {
      const AxisLabelSpan& label = labels[i];
      if (!Labelled(label, step, stride) || label.left < leftEnd || label.right > rightStart) continue;
      if (!picked.empty() && label.left < labels[picked.back()].right + gap) apart = false;
      picked.push_back(i);
    }
    if (apart) return picked;
  }
  picked.clear();
  return picked;
}
