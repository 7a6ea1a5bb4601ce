// Tick steps and tick label formats shared by the plot axes, the grid and
// autoscale.
#pragma once

#include <string>
#include <vector>

// Rounds [min, max] outward to multiples of a power of ten and picks a tick
// step (count 0: half that power; otherwise the largest halving of it that
// gives more than `count` intervals). Returns false, writing nothing, when the
// ends are equal, either end or their span is not finite, or the rounded
// range would not be finite.
bool CalcNiceAxisRange(double& min, double& max, double& step, int& exponent, unsigned count);

// No axis draws more ticks than this, whatever its range.
inline constexpr int kMaxAxisTicks = 1000;

struct AxisTicks {
  double lo = 0;  // the rounded lower end (may lie outside the range)
  double hi = 0;  // the rounded upper end
  double step = 0;
  int exponent = 0;
  std::vector<double> values;  // lo, lo + step, ... below hi; at most kMaxAxisTicks
};

// The ticks of the range [lo, hi], with CalcNiceAxisRange's tick count (0:
// none). Empty when the range is refused by CalcNiceAxisRange; a step too
// small to move the value forward gives no repeated ticks and never loops.
AxisTicks ComputeAxisTicks(double lo, double hi, unsigned count = 0);

// The ticks of a value axis `pixels` long showing [lo, hi]: the multiples of
// the smallest step of 1, 2 or 5 times a power of ten that keeps neighbouring
// ticks at least `minPixels` apart, so that every tick can carry a label and
// zero, when in the range, is one of them. Empty when the range is not finite
// and increasing or the sizes are not positive.
AxisTicks ComputeSpacedTicks(double lo, double hi, double pixels, double minPixels);

// The printf format of tick and bound labels, chosen from the span of an axis
// and the larger magnitude of its two ends.
struct TickFormat {
  enum class Kind { Exponent, Fixed, LeftAligned };
  Kind kind = Kind::Fixed;
  int precision = 6;        // digits after the point (Exponent, Fixed)
  int width = 0;            // field width of a LeftAligned format
  std::string text = "%f";  // the same format written out, e.g. "%0.3f"

  std::string Format(double value) const;
};

TickFormat ChooseTickFormat(double span, double largerMagnitude);

// The format that writes every multiple of such a step exactly and no more
// digits than that (200 as "200", 0.5 as "0.5"); exponents for huge or tiny
// values.
TickFormat StepTickFormat(double step, double largerMagnitude);
