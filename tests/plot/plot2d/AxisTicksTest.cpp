/*
 * Checks the pure axis arithmetic through table-driven rows: rounding a range out to a nice grid,
 * the ticks that grid gives, the printf format chosen for tick labels, and which tick labels are
 * kept so they do not collide. Each table row pairs inputs with the exact outputs expected,
 * including rows the functions must refuse or answer with no ticks. Refused rows are also checked
 * for leaving their outputs untouched. Extreme, infinite, NaN and denormal inputs are run under a
 * time bound to show every call returns promptly with a capped, strictly increasing tick list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "plot/plot2d/AxisLabelLayout.h"
#include "plot/plot2d/AxisTicks.h"

namespace {

// Infinite and NaN ends feed the rows that must be refused or give no ticks.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inputs are min, max and count; ok is the expected return, followed by the rounded range, step
// and power of ten.
struct NiceRangeRow {
  double min, max;
  unsigned count;
  bool ok;
  double newMin, newMax, step;
  int exponent;
};

TEST(AxisTicksTest, NiceRangeTable) {
  // Example: 0..100 with count 5 gives step 12.5, eight steps to 100, with exponent 2.
  const NiceRangeRow rows[] = {
      {0, 7.3, 0, true, 0, 7.5, 0.5, 0},
      // Ends within 0.005 of a grid line are not pushed a whole step out.
      {-0.001, 5.001, 0, true, 0.0, 5.0, 0.5, 0},
      // The power of ten goes through single precision.
      {0, 0.37, 0, true, 0, 0.4000000059604645, 0.05000000074505806, -1},
      {0, 100, 5, true, 0, 100, 12.5, 2},
      {-1, 1, 0, true, -1, 1, 0.5, 0},
      {3, 3, 0, false, 0, 0, 0, 0},
      {0, kInf, 0, false, 0, 0, 0, 0},
      {-kInf, 0, 0, false, 0, 0, 0, 0},
      {kNaN, 1, 0, false, 0, 0, 0, 0},
      {0, kNaN, 0, false, 0, 0, 0, 0},
      {-1e308, 1e308, 0, false, 0, 0, 0, 0},  // the span overflows
      {0, 1.7e308, 0, false, 0, 0, 0, 0},     // the rounded end would overflow
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.min << " .. " << r.max << " count " << r.count);
    // The outputs are seeded with -7 and -99, so a refused call that wrote anything is caught.
    double lo = r.min, hi = r.max, step = -7;
    int exponent = -99;
    ASSERT_EQ(CalcNiceAxisRange(lo, hi, step, exponent, r.count), r.ok);
    if (!r.ok) {
      // Nothing written.
      EXPECT_TRUE(lo == r.min || (std::isnan(lo) && std::isnan(r.min)));
      EXPECT_TRUE(hi == r.max || (std::isnan(hi) && std::isnan(r.max)));
      EXPECT_EQ(step, -7);
      EXPECT_EQ(exponent, -99);
      continue;
    }
    EXPECT_DOUBLE_EQ(lo, r.newMin);
    EXPECT_DOUBLE_EQ(hi, r.newMax);
    EXPECT_DOUBLE_EQ(step, r.step);
    EXPECT_EQ(exponent, r.exponent);
  }
}

TEST(AxisTicksTest, TicksStopAtTheRoundedUpperEnd) {
  AxisTicks t = ComputeAxisTicks(-1, 1);
  // Step 0.5 from -1; the rounded upper end 1 is not itself a tick.
  EXPECT_EQ(t.values, (std::vector<double>{-1, -0.5, 0, 0.5}));
  // An empty range gives no ticks.
  EXPECT_TRUE(ComputeAxisTicks(2, 2).values.empty());
}

TEST(AxisTicksTest, TypedExtremesReturnPromptlyWithFewTicks) {
  const double ends[][2] = {
      {1000, 1000.0000000000001},  // the step is below half an ulp of the ends
      {-1e308, 1e308},
      {-kInf, kInf},
      {0, kInf},
      {kNaN, kNaN},
      {1e-320, 2e-320},  // denormal span
      {-1.7e308, -1.6e308},
      {1e300, 1.0000000000000001e300},
  };
  // The 10-second bound catches a loop that would creep forever when the step is below an ulp of
  // the ends.
  auto start = std::chrono::steady_clock::now();
  for (const auto& e : ends) {
    AxisTicks t = ComputeAxisTicks(e[0], e[1]);
    // Each list stays within kMaxAxisTicks and strictly increases, so a step lost to rounding
    // never repeats a value.
    EXPECT_LE(t.values.size(), static_cast<size_t>(kMaxAxisTicks));
    for (size_t i = 1; i < t.values.size(); ++i) EXPECT_LT(t.values[i - 1], t.values[i]);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A value axis gets round ticks far enough apart for a label each, with 0
// exactly among them.
TEST(AxisTicksTest, SpacedTicksTable) {
  struct Row {
    double lo, hi, pixels, minPixels;
    std::vector<double> values;
  };
  // For -400..400 over 100 pixels, each step needs at least 17 * 800 / 100 = 136 units, so the
  // nice step is 200; over 400 pixels at 40 it needs 80, giving 100.
  const Row rows[] = {
      {-400, 400, 100, 17, {-400, -200, 0, 200, 400}},
      {-400, 400, 400, 40, {-400, -300, -200, -100, 0, 100, 200, 300, 400}},
      {-400, 400, 60, 17, {0}},  // the step is 500: only 0 is left, and it is not "-0"
      {-50, 350, 200, 17, {-50, 0, 50, 100, 150, 200, 250, 300, 350}},
      {0.1, 0.95, 100, 20, {0.2, 0.4, 0.6, 0.8}},
      {-3, 7, 100, 10, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 1, 0, 10, {}},
      {1, 1, 100, 10, {}},
      {2, 1, 100, 10, {}},
      {0, kInf, 100, 10, {}},
      {kNaN, 1, 100, 10, {}},
      {0, 1, 100, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lo << " .. " << r.hi << " over " << r.pixels);
    const AxisTicks t = ComputeSpacedTicks(r.lo, r.hi, r.pixels, r.minPixels);
    ASSERT_EQ(t.values.size(), r.values.size());
    for (size_t i = 0; i < r.values.size(); ++i) EXPECT_NEAR(t.values[i], r.values[i], 1e-12) << i;
    for (double v : t.values)
      if (v == 0) {
        // A zero tick must be +0, so it prints as "0", not "-0".
        EXPECT_FALSE(std::signbit(v));
      }
    if (t.values.size() > 1) {
      // The step in pixels is at least minPixels, with slack of one part in 10^9 for rounding.
      EXPECT_GE(t.step * r.pixels / (r.hi - r.lo), r.minPixels * (1 - 1e-9));
    }
  }
  // Huge and tiny ranges end promptly with few ticks, each a whole number of steps.
  for (const auto& range : {std::pair{-1e308, 1e308}, std::pair{1e-320, 3e-320}, std::pair{1000.0, 1000.0000000001},
                            std::pair{1000.0, 1000.0000000000001}, std::pair{1e300, 1.0000000000000001e300}}) {
    const AxisTicks t = ComputeSpacedTicks(range.first, range.second, 1000, 10);
    EXPECT_LE(t.values.size(), static_cast<size_t>(kMaxAxisTicks));
    for (size_t i = 1; i < t.values.size(); ++i) EXPECT_LT(t.values[i - 1], t.values[i]);
  }
  struct Format {
    double step, magnitude;
    const char* text;
    double value;
    const char* shown;
  };
  // Decimals follow the step; a magnitude of 1e7 or a step of 1e-7 switches to exponent form, and
  // a NaN step falls back to "%0.3e".
  const Format formats[] = {
      {200, 400, "%0.0f", -200, "-200"}, {0.5, 3, "%0.1f", 1.5, "1.5"}, {0.01, 3, "%0.2f", 0.07, "0.07"},
      {0.2, 1, "%0.1f", 0.6000000000000001, "0.6"}, {1, 1e7, "%0.3e", 1e7, "1.000e+07"},
      {1e-7, 1, "%0.3e", 2e-7, "2.000e-07"}, {kNaN, 1, "%0.3e", 0, "0.000e+00"},
  };
  for (const Format& f : formats) {
    const TickFormat format = StepTickFormat(f.step, f.magnitude);
    EXPECT_EQ(format.text, f.text) << f.step;
    // 0.6000000000000001 is shown as "0.6", since one decimal follows from step 0.2.
    EXPECT_EQ(format.Format(f.value), f.shown) << f.step;
  }
}

TEST(AxisTicksTest, TickFormatTable) {
  struct Row {
    double span, magnitude;
    const char* format;
  };
  // Span and magnitude together choose the format: span 5 with magnitude 1200 gets one decimal,
  // not three; the format strings are compared as they stand.
  const Row rows[] = {
      // At 0.01, log10 gives exactly -2.
      {5, 5, "%0.3f"},     {0.5, 0.5, "%0.3f"},   {0.05, 0.05, "%0.4f"}, {0.01, 0.01, "%0.5f"}, {50, 50, "%0.2f"},
      {500, 500, "%0.1f"}, {5000, 5000, "%0.1f"}, {5, 1200, "%0.1f"},    {1000, 0, "%0.1f"},    {0.005, 0.005, "%-2f"},
      {0.0005, 1, "%-3f"}, {1e-4, 1, "%-4f"},     {1e-5, 1, "%0.3e"},    {1e7, 1, "%0.3e"},     {5, 1e7, "%0.3e"},
      {kInf, 1, "%0.3e"},  {kNaN, 1, "%0.3e"},    {5, kInf, "%0.3e"},    {-5, 5, "%0.3e"},
  };
  for (const auto& r : rows) EXPECT_EQ(ChooseTickFormat(r.span, r.magnitude).text, r.format) << r.span;
}

TEST(AxisTicksTest, FormatsWriteWhatPrintfWould) {
  EXPECT_EQ(ChooseTickFormat(5, 5).Format(1.23456), "1.235");
  EXPECT_EQ(ChooseTickFormat(0.005, 0.005).Format(0.0025), "0.002500");
  EXPECT_EQ(ChooseTickFormat(0.005, 0.005).Format(-0.0025), "-0.002500");
  EXPECT_EQ(ChooseTickFormat(1e7, 1).Format(12345678), "1.235e+07");
  EXPECT_EQ(ChooseTickFormat(5000, 1).Format(-2.25), "-2.2");
  // 1e308 in "%0.3e" is "1.000e+308", ten characters.
  EXPECT_EQ(ChooseTickFormat(1e7, 1).Format(1e308).size(), 10u);
}

}  // namespace

namespace {

// Labels `width` pixels wide at ticks `spacing` pixels apart, values from
// `first` in steps of `step`.
std::vector<AxisLabelSpan> Spans(int count, double first, double step, int spacing, int width) {
  std::vector<AxisLabelSpan> spans;
  // Label i starts 3 pixels past its tick at i * spacing and ends width pixels later.
  for (int i = 0; i < count; ++i) spans.push_back({first + i * step, i * spacing + 3, i * spacing + 3 + width});
  return spans;
}

std::vector<double> PickedValues(const std::vector<AxisLabelSpan>& spans, double step, int leftEnd, int rightStart) {
  std::vector<double> values;
  for (size_t i : PickAxisLabels(spans, step, leftEnd, rightStart, 6)) values.push_back(spans[i].value);
  return values;
}

// In "the bounds keep their room", label 0 spans 3..33 and would meet the left end at 40, and
// label 8 spans 403..433 past 420, so only 1..7 are kept; in "every fourth", values run -3..8 and
// the picks fall on multiples of four.
TEST(AxisLabelLayoutTest, EveryKthTickFromZeroWithTheSmallestKThatKeepsLabelsApart) {
  struct Case {
    const char* name;
    std::vector<AxisLabelSpan> spans;
    double step;
    int leftEnd, rightStart;
    std::vector<double> want;
  } cases[] = {
      {"room for every label", Spans(5, 0, 1, 50, 30), 1, 0, 1000, {0, 1, 2, 3, 4}},
      {"every other", Spans(6, 0, 0.5, 30, 30), 0.5, 0, 1000, {0, 1, 2}},
      // 10 px apart, 30 px wide: every fourth, on multiples of four steps.
      {"every fourth, counted from zero", Spans(12, -3, 1, 10, 30), 1, 0, 1000, {0, 4, 8}},
      {"the bounds keep their room", Spans(10, 0, 1, 50, 30), 1, 40, 420, {1, 2, 3, 4, 5, 6, 7}},
      {"none fits between the bounds", Spans(3, 0, 1, 50, 30), 1, 60, 70, {}},
      {"no ticks", {}, 1, 0, 1000, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PickedValues(c.spans, c.step, c.leftEnd, c.rightStart), c.want) << c.name;
}

}  // namespace
