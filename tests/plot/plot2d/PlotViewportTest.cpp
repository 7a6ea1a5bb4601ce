/*
 * Tests plot_viewport_t and the autoscale calculation. A viewport is set from its primary fields
 * (world top, left, height and width, then pixel top, left, height and width). Bottom, right, the
 * pixel edges and the per-pixel scales are derived from those fields, and equality compares the
 * primary fields only. The tests cover world-to-pixel mapping with truncation and clamping,
 * NormaliseViewport on reversed and unusable views, and ComputeAutoscaleBounds over lists of
 * bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/plot2d/Autoscale.h"
#include "plot/plot2d/PlotViewport.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Arguments are in Set's order: world top, left, height, width, then pixel top, left, height,
// width.
plot_viewport_t View(double top, double left, double height, double width, int pt, int pl, int ph, int pw) {
  plot_viewport_t v;
  v.Set(top, left, height, width, pt, pl, ph, pw);
  return v;
}

TEST(PlotViewportTest, ConstructionAndSetDeriveTheSecondaryFields) {
  plot_viewport_t fresh;
  EXPECT_EQ(fresh.bottom, 0.0);
  EXPECT_EQ(fresh.pixelRight, 100);
  EXPECT_DOUBLE_EQ(fresh.negYPerPixel, -0.01);

  // bottom = 10-20 = -10 and right = 400+800 = 1200. The pixel edges are 5+200 and 7+400.
  // xPerPixel = 800/400 = 2 and negYPerPixel = -20/200 = -0.1.
  plot_viewport_t v = View(10, 400, 20, 800, 5, 7, 200, 400);
  EXPECT_EQ(v.bottom, -10);
  EXPECT_EQ(v.right, 1200);
  EXPECT_EQ(v.pixelBottom, 205);
  EXPECT_EQ(v.pixelRight, 407);
  EXPECT_EQ(v.xPerPixel, 2.0);
  EXPECT_EQ(v.negYPerPixel, -0.1);

  // Zero pixel sizes give scales of 1 and -1 here rather than infinities.
  plot_viewport_t empty = View(1, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(empty.xPerPixel, 1.0);
  EXPECT_EQ(empty.negYPerPixel, -1.0);
}

// Changing bottom, xPerPixel or a keep flag leaves the views equal; changing pixelWidth does not.
TEST(PlotViewportTest, EqualityLooksAtThePrimaryFieldsOnly) {
  plot_viewport_t a = View(1, 0, 1, 1, 0, 0, 100, 100);
  plot_viewport_t b = a;
  b.bottom = 42;
  b.xPerPixel = 3;
  b.keepRight = true;
  EXPECT_TRUE(a == b);
  b.pixelWidth = 99;
  EXPECT_FALSE(a == b);
}

TEST(PlotViewportTest, EdgeSettersHonourTheKeepFlags) {
  plot_viewport_t v = View(10, 0, 20, 100, 0, 0, 100, 100);
  // With keepBottom off, SetTop keeps the height, so bottom becomes 15-20 = -5. SetHeight(5) then
  // gives bottom 15-5 = 10 and a scale of -5/100.
  v.SetTop(15);  // keeps the height, moves the bottom
  EXPECT_EQ(v.height, 20);
  EXPECT_EQ(v.bottom, -5);
  v.SetHeight(5);
  EXPECT_EQ(v.bottom, 10);
  EXPECT_DOUBLE_EQ(v.negYPerPixel, -0.05);

  v.keepBottom = true;
  // With keepBottom on, the bottom stays at 10, so top 30 gives height 20.
  v.SetTop(30);  // keeps the bottom, grows the height
  EXPECT_EQ(v.height, 20);
  EXPECT_TRUE(v.keepBottom);

  v.keepRight = true;
  // keepRight holds the right edge at 100, so left 50 gives width 50. SetWidth clears keepRight
  // and moves the right edge to 50+10 = 60.
  v.SetLeft(50);
  EXPECT_EQ(v.width, 50);
  EXPECT_EQ(v.right, 100);
  v.SetWidth(10);
  EXPECT_FALSE(v.keepRight);
  EXPECT_EQ(v.right, 60);
  EXPECT_DOUBLE_EQ(v.xPerPixel, 0.1);
}

TEST(PlotViewportTest, WorldToPixelTable) {
  // x 0..100 on 100 columns from 10, y -10..10 on 200 rows from 0.
  plot_viewport_t v = View(10, 0, 20, 100, 0, 10, 200, 100);
  struct Row {
    double x, y;
    int column, row;
  };
  const Row rows[] = {
      {0, 10, 10, 0},
      {100, -10, 110, 200},
      {50.9, 0, 60, 100},
      {-0.5, 10.05, 10, 0},  // truncation toward zero on both sides of the edge
      {-1.5, 10.15, 9, -1},
      {1e300, -1e300, 10 + 1000000, 1000000},  // far outside: clamped, no overflow
      {-1e300, 1e300, 10 - 1000000, -1000000},
      {kInf, -kInf, 10 + 1000000, 1000000},
      {kNaN, kNaN, 10, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(v.XToPixel(r.x), r.column) << r.x;
    EXPECT_EQ(v.YToPixel(r.y), r.row) << r.y;
  }
  for (int c : {10, 37, 110}) EXPECT_EQ(v.XToPixel(v.PixelToX(c)), c);
  // PixelToY gives a row's top edge. Nudging y slightly down keeps rounding from truncating back
  // into the row above.
  for (int r : {0, 77, 200}) EXPECT_EQ(v.YToPixel(v.PixelToY(r) - 1e-9), r);
}

TEST(PlotViewportTest, DegenerateViewsMapWithoutDividingByZero) {
  // With zero extents, any offset maps to the clamp. x equal to left gives 0/0, which maps to the
  // edge as NaN does.
  plot_viewport_t flat = View(1, 5, 0, 0, 0, 0, 100, 100);  // zero extents
  EXPECT_EQ(flat.XToPixel(6), 1000000);
  EXPECT_EQ(flat.XToPixel(5), 0);  // 0/0
  EXPECT_EQ(flat.YToPixel(0), 1000000);
  EXPECT_FALSE(flat.IsUsable());
}

TEST(PlotViewportTest, NormaliseTurnsReversedViewsRoundAndRefusesEmptyOnes) {
  // Negative extents are flipped. Top -10 with height -20 has its other edge at 10, so the view
  // becomes 10..-10. Left 160 with width -60 becomes 100..160.
  plot_viewport_t reversed = View(-10, 160, -20, -60, 0, 0, 100, 100);
  ASSERT_TRUE(NormaliseViewport(reversed));
  EXPECT_EQ(reversed.top, 10);
  EXPECT_EQ(reversed.bottom, -10);
  EXPECT_EQ(reversed.left, 100);
  EXPECT_EQ(reversed.right, 160);

  // Zero height, zero width, an infinite top, a NaN height, and a right edge that overflows
  // (1e308+1.7e308) are refused. The viewport is left as it was.
  const plot_viewport_t bad[] = {View(1, 0, 0, 1, 0, 0, 100, 100), View(1, 0, 1, 0, 0, 0, 100, 100),
                                 View(kInf, 0, 1, 1, 0, 0, 100, 100), View(1, 0, kNaN, 1, 0, 0, 100, 100),
                                 View(1e308, 1e308, 1e308, 1.7e308, 0, 0, 100, 100)};
  for (plot_viewport_t v : bad) {
    plot_viewport_t before = v;
    EXPECT_FALSE(NormaliseViewport(v));
    EXPECT_EQ(v.top, before.top);
  }
}

TEST(AutoscaleTest, BoundsTable) {
  struct Row {
    std::vector<plot_bounds_t> bounds;
    AutoscaleSettings settings;
    bool ok;
    plot_bounds_t result;
  };
  // Bounds are written top, left, bottom, right. The fourth setting is the y margin as a fraction
  // of the y range, and the first two turn on the rounding seen in the 7.3 → 7.5 row.
  AutoscaleSettings plain{false, false, 0, 0};
  AutoscaleSettings margin{false, false, 0, 0.2};
  AutoscaleSettings nice{true, true, 0, 0};
  // A single point is widened by 0.5 on each side. A 0.2 margin over y 0..10 adds 2 above and
  // below. An empty list, an infinite value or a range that overflows gives false.
  const Row rows[] = {
      {{{2, 1, 2, 1}}, plain, true, {2.5, 0.5, 1.5, 1.5}},            // one point (1, 2)
      {{{10, 0, 0, 4}}, margin, true, {12, 0, -2, 4}},                // y margin 0.2 over 0..10
      {{{1, 0, 0, 1}, {5, -2, 3, 0.5}}, plain, true, {5, -2, 0, 1}},  // union
      {{{7.3, 0, 0, 7.3}}, nice, true, {7.5, 0, 0, 7.5}},
      {{}, plain, false, {}},
      {{{kInf, 0, 0, 1}}, plain, false, {}},
      {{{1e308, 0, -1e308, 1}}, plain, false, {}},
  };
  for (const auto& r : rows) {
    plot_bounds_t out{-1, -1, -1, -1};
    ASSERT_EQ(ComputeAutoscaleBounds(r.bounds, r.settings, out), r.ok);
    if (!r.ok) continue;
    EXPECT_DOUBLE_EQ(out.top, r.result.top);
    EXPECT_DOUBLE_EQ(out.left, r.result.left);
    EXPECT_DOUBLE_EQ(out.bottom, r.result.bottom);
    EXPECT_DOUBLE_EQ(out.right, r.result.right);
  }
}

}  // namespace
