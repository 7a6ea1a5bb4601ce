#include "plot/plot2d/AxisTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// 10^e as the tick grid uses it: rounded through single precision, as the
// axes always have, where single precision can hold it; beyond that range the
// double value (a float would give zero or infinity).
double PowerOfTen(int e) {
  double exact = std::pow(10.0, e);
  float single = static_cast<float>(exact);
  if (single == 0.0f || std::isinf(single)) return exact;
  return static_cast<double>(single);
}

}  // namespace

bool CalcNiceAxisRange(double& min, double& max, double& step, int& exponent, unsigned count) {
  if (min == max || !std::isfinite(min) || !std::isfinite(max)) return false;
  double span = std::fabs(max - min);
  if (!std::isfinite(span) || span == 0) return false;

  double d = span;
  int e = 0;
  while (d > 1) {  // at most ~310 passes for a finite span
    d /= 10;
    ++e;
  }
  while (d < 1) {  // at most ~330 passes for a nonzero span
    d *= 10;
    --e;
  }

  double g = PowerOfTen(e);
  if (count == 0) g /= 2;
  if (!(g > 0) || !std::isfinite(g)) return false;

  double t = max / g;
  double newMax = std::ceil(t) - t > 0.995 ? g * std::floor(t) : g * std::ceil(t);
  double u = min / g;
  double newMin = u - std::floor(u) > 0.995 ? g * std::ceil(u) : g * std::floor(u);
  if (!std::isfinite(newMax) || !std::isfinite(newMin)) return false;

  double s = g;
  if (count != 0) {
    // Halving stops once there are more than `count` intervals; the cap only
    // matters for absurd counts.
    for (int halvings = 0; halvings < 1100 && count >= span / s; ++halvings) s /= 2;
  }

  min = newMin;
  max = newMax;
  step = s;
  exponent = e;
  return true;
}

AxisTicks ComputeAxisTicks(double lo, double hi, unsigned count) {
  AxisTicks ticks;
  double step = 0;
  int exponent = 0;
  if (!CalcNiceAxisRange(lo, hi, step, exponent, count)) return ticks;
  ticks.lo = lo;
  ticks.hi = hi;
  ticks.step = step;
  ticks.exponent = exponent;
  // Each tick is computed from its index: a step below the resolution of the
  // values cannot stall the walk, and repeats are dropped.
  for (int i = 0; i < kMaxAxisTicks; ++i) {
    double v = lo + i * step;
    if (!(v < hi)) break;
    if (!ticks.values.empty() && v == ticks.values.back()) continue;
    ticks.values.push_back(v);
  }
  return ticks;
}

AxisTicks ComputeSpacedTicks(double lo, double hi, double pixels, double minPixels) {
  AxisTicks ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || !std::isfinite(hi - lo)) return ticks;
  if (!(pixels > 0) || !std::isfinite(pixels) || !(minPixels > 0) || !std::isfinite(minPixels)) return ticks;
  const double least = (hi - lo) * minPixels / pixels;
  if (!(least > 0) || !std::isfinite(least)) return ticks;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  double step = 10 * power;
  for (double factor : {1.0, 2.0, 5.0}) {
    // A hair of tolerance: a step that is just the least one still counts.
    if (factor * power >= least * (1 - 1e-9)) {
      step = factor * power;
      break;
    }
  }
  if (!(step > 0) || !std::isfinite(step)) return ticks;
  const double first = std::ceil(lo / step - 1e-9);
  const double last = std::floor(hi / step + 1e-9);
  // Tick numbers must be whole numbers a double holds exactly, or the ticks
  // could not be told apart (nor counted).
  constexpr double kExact = 9e15;
  if (!(std::fabs(first) < kExact) || !(std::fabs(last) < kExact) || last - first >= kMaxAxisTicks) return ticks;
  ticks.step = step;
  ticks.exponent = static_cast<int>(std::floor(std::log10(step)));
  ticks.lo = first * step;
  ticks.hi = last * step;
  // Each from its whole number of steps, so that 0 is exactly 0 (and not -0).
  for (double k = first; k <= last; ++k) ticks.values.push_back(k * step + 0.0);
  return ticks;
}

TickFormat StepTickFormat(double step, double largerMagnitude) {
  TickFormat f;
  if (!(step >= 1e-6) || !(largerMagnitude < 1e7) || !std::isfinite(step)) {  // also NaN
    f.kind = TickFormat::Kind::Exponent;
    f.precision = 3;
    f.text = "%0.3e";
    return f;
  }
  f.kind = TickFormat::Kind::Fixed;
  f.precision = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  f.text = "%0." + std::to_string(f.precision) + "f";
  return f;
}

std::string TickFormat::Format(double value) const {
  char text_[512];
  switch (kind) {
    case Kind::Exponent: std::snprintf(text_, sizeof text_, "%0.*e", precision, value); break;
    case Kind::Fixed: std::snprintf(text_, sizeof text_, "%0.*f", precision, value); break;
    case Kind::LeftAligned: std::snprintf(text_, sizeof text_, "%-*f", width, value); break;
  }
  return text_;
}

TickFormat ChooseTickFormat(double span, double largerMagnitude) {
  TickFormat f;
  if (!(span < 1e7) || !(largerMagnitude < 1e7) || span < 0.0001) {  // also NaN
    f.kind = TickFormat::Kind::Exponent;
    f.precision = 3;
    f.text = "%0.3e";
    return f;
  }
  if (span >= 1000 || largerMagnitude >= 1000) {
    f.kind = TickFormat::Kind::Fixed;
    f.precision = 1;
    f.text = "%0.1f";
    return f;
  }
  int k = static_cast<int>(std::log10(span));  // truncated toward zero
  if (span >= 0.01) {
    f.kind = TickFormat::Kind::Fixed;
    f.precision = 3 - k;
    f.text = "%0." + std::to_string(3 - k) + "f";
    return f;
  }
  // Spans from 0.0001 to below 0.01 have always been written "%<k>f": a
  // left-aligned field of width -k with the default six decimals.
  f.kind = TickFormat::Kind::LeftAligned;
  f.precision = 6;
  f.width = -k;
  f.text = "%" + std::to_string(k) + "f";
  return f;
}
