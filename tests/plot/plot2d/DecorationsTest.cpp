// Grid lines, annotation layout and the typed axis bounds: the rules on their
// own, plus the annotation object's locking under a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "plot/plot2d/BoundText.h"
#include "plot/plot2d/PlottableAnnotations.h"
#include "plot/plot2d/PlottableGrid.h"

namespace {

// Used both as a bound value and as an infinite viewport top.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Set takes the pixel height before the pixel width, so ph and pw are passed in the opposite order
// to this helper's parameters.
plot_viewport_t View(double top, double left, double height, double width, int pw = 100, int ph = 100) {
  plot_viewport_t v;
  v.Set(top, left, height, width, 0, 0, ph, pw);
  return v;
}

TEST(GridTest, TickModeDrawsALineAtEveryTickBelowTheRoundedTop) {
  GridLines lines = ComputeGridLines(View(1, -1, 2, 2), 3, 5, 3, 5);
  EXPECT_EQ(lines.columns, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(lines.rows, (std::vector<int>{100, 75, 50, 25}));
}

// Columns only: the y mode and spacing (0, 200) are the same in every row. On the 100-pixel view,
// mode 0 spaces in pixels, mode 1 in world units (0.5 / 0.02 = 25 px) and mode 2 splits the width
// into that many parts (100 / 4 = 25).
TEST(GridTest, FixedSpacingModes) {
  struct Row {
    uint8_t mode;
    double spacing;
    std::vector<int> columns;
  };
  // The interior columns 1..99: what a spacing finer than a pixel, or a NaN world spacing, is
  // expected to collapse to.
  std::vector<int> everyColumn;
  for (int c = 1; c < 100; ++c) everyColumn.push_back(c);
  const Row rows[] = {
      {0, 25, {25, 50, 75}},  {0, 0.5, everyColumn},  // below one pixel: every column
      {1, 0.5, {25, 50, 75}},                         // 0.5 world units at 0.02 a pixel
      {2, 4, {25, 50, 75}},                           // the width in four
      {0, 1e300, {}},         {1, std::numeric_limits<double>::quiet_NaN(), everyColumn},
  };
  // The streamed mode and spacing name the failing row.
  for (const auto& r : rows)
    EXPECT_EQ(ComputeGridLines(View(1, -1, 2, 2), r.mode, r.spacing, 0, 200).columns, r.columns)
        << int(r.mode) << " " << r.spacing;
}

// Spans near the largest double, a width of about one ulp of 1000 and an infinite top must each
// yield at most 1000 lines per axis, with all three done within 10 seconds.
TEST(GridTest, HugeAndUlpSmallSpansEndPromptly) {
  auto start = std::chrono::steady_clock::now();
  const plot_viewport_t views[] = {View(1e308, -1e308, 1.5e308, 1.7e308), View(1, 1000, 1, 1.1368683772161603e-13),
                                   View(kInf, 0, 1, 1)};
  for (const auto& v : views) {
    GridLines lines = ComputeGridLines(v, 3, 5, 3, 5);
    EXPECT_LE(lines.columns.size(), 1000u);
    EXPECT_LE(lines.rows.size(), 1000u);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Texts are 40x13 and the view is one world unit per pixel, so the points are already pixel
// positions. In the table, line markers put the label 5 px right of the point and circles 8 px.
// Staggering moves each label one text height (13) lower than the one before. Without markers the
// label starts at the point's x. With a horizontal line the label's bottom sits 8 px above the
// point, so y 50 - 8 - 13 = 29.
TEST(AnnotationLayoutTest, LabelPlacementTable) {
  struct Row {
    const char* what;
    AnnotationLayoutStyle style;
    std::vector<wxPoint> labels;
  };
  const std::vector<wxPoint> points{{10, 50}, {20, 60}, {30, 70}};
  const std::vector<wxSize> texts(3, wxSize(40, 13));
  AnnotationLayoutStyle line{4, 3, wxVERTICAL, wxTOP, true, true, {}};
  AnnotationLayoutStyle unstaggered = line;
  unstaggered.staggerLabels = false;
  AnnotationLayoutStyle circle{0, 3, wxVERTICAL, wxTOP, true, true, {}};
  AnnotationLayoutStyle centre = circle;
  centre.labelPosition = wxCENTRE;
  AnnotationLayoutStyle bottom = circle;
  bottom.labelPosition = wxBOTTOM;
  AnnotationLayoutStyle horizontalLine{4, 3, wxHORIZONTAL, wxTOP, true, true, {}};
  AnnotationLayoutStyle noMarkers = circle;
  noMarkers.showMarkers = false;
  AnnotationLayoutStyle freeText{0, 3, 0, wxTOP, true, true, {}};
  const Row rows[] = {
      {"vertical line, staggered", line, {{15, 0}, {25, 13}, {35, 26}}},
      {"vertical line, one row", unstaggered, {{15, 0}, {25, 0}, {35, 0}}},
      {"circle", circle, {{18, 0}, {28, 13}, {38, 26}}},
      {"centre", centre, {{18, 24}, {28, 24}, {38, 24}}},                // 100/2 - 2 x 13
      {"bottom", bottom, {{18, 48}, {28, 48}, {38, 48}}},                // 100 - 4 x 13
      {"horizontal line", horizontalLine, {{0, 29}, {0, 39}, {0, 49}}},  // 8 up, at the left edge
      {"no markers", noMarkers, {{10, 0}, {20, 13}, {30, 26}}},
      {"neither orientation", freeText, {{18, 37}, {28, 47}, {38, 57}}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(PlaceAnnotationLabels(r.style, View(1, 0, 1, 1), points, texts), r.labels) << r.what;
}

// Marker style 6 is expected to be left unapplied, yet the setter still raises the redraw flag
// that was just cleared.
TEST(AnnotationsTest, StyleSettersIgnoreValuesOutOfRangeButAskForARedraw) {
  PlottableAnnotations a;
  EXPECT_FALSE(a.TakesPartInAutoscale());
  a.SetRedrawNeeded(false);
  a.SetMarkerStyle(6);
  EXPECT_TRUE(a.IsRedrawNeeded());
  a.AddAnnotation(1.5, -2, "TTL In = 1");
  a.AddAnnotationRecord(plot_annotation_t({3, 4}, "second"));
  auto all = a.GetAnnotations();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].position.re, 1.5);
  EXPECT_EQ(all[0].position.im, -2);
  EXPECT_EQ(all[1].text, "second");
  a.Clear();
  EXPECT_EQ(a.GetCount(), 0u);
}

// The worker clears at i = 0, 50, ..., 2950, so at most 49 annotations (2951..2999) remain at the
// end. The draw loop keeps drawing until the worker finishes and at least three draws have
// happened, so Draw overlaps Add and Clear.
TEST(AnnotationsTest, AddAndClearFromAnotherThreadWhileDrawing) {
  PlottableAnnotations a;
  a.SetMarkerStyle(4);
  wxBitmap bitmap(200, 100);
  wxMemoryDC dc(bitmap);
  plot_viewport_t view = View(10, 0, 20, 10, 200, 100);
  std::atomic<bool> done{false};
  std::thread device([&] {
    for (int i = 0; i < 3000; ++i) {
      a.AddAnnotation(i % 10, 0, wxString::Format("TTL In = %d", i % 2));
      if (i % 50 == 0) a.Clear();
    }
    done = true;
  });
  int draws = 0;
  while (!done || draws < 3) {
    a.Draw(dc, view);
    ++draws;
  }
  device.join();
  EXPECT_LT(a.GetCount(), 50u);
}

// The table shows letters, spaces, commas, a second decimal point and '+' being dropped. A '-' is
// kept only at the start or right after the first exponent letter, so "1e-5e-5" keeps its second
// 'e' but loses its second minus.
TEST(BoundTextTest, FilterTable) {
  const std::pair<const char*, const char*> rows[] = {
      {"1a2.3.4e-5-", "12.34e-5"},
      {"-5", "-5"},
      {"5-", "5"},
      {"--5", "-5"},
      {"1e-5e-5", "1e-5e5"},
      {" 12 ", "12"},
      {"1,5", "15"},
      {"", ""},
      {"1E+7", "1E7"},
      {"abc", ""},
  };
  for (auto [in, out] : rows) EXPECT_EQ(FilterBoundText(in), out) << in;
}

TEST(BoundTextTest, ParsingAndChecking) {
  EXPECT_EQ(ParseBoundText("12.34e-5"), 12.34e-5);
  EXPECT_EQ(ParseBoundText("12.34e-"), 12.34);  // longest numeric prefix
  EXPECT_EQ(ParseBoundText(""), 0);
  EXPECT_EQ(ParseBoundText("-"), 0);
  EXPECT_EQ(ParseBoundText("1e999"), kInf);
  EXPECT_EQ(ParseBoundText("-1e999"), -kInf);
  EXPECT_EQ(ParseBoundText("1e-999"), 0);

  EXPECT_EQ(CheckBounds(0, 10), BoundCheck::Ok);
  EXPECT_EQ(CheckBounds(1000, 1000.0000000000001), BoundCheck::Ok);
  EXPECT_EQ(CheckBounds(10, 10), BoundCheck::Reversed);
  EXPECT_EQ(CheckBounds(10, -10), BoundCheck::Reversed);
  EXPECT_EQ(CheckBounds(0, kInf), BoundCheck::OutOfRange);
  EXPECT_EQ(CheckBounds(-1e308, 1e308), BoundCheck::OutOfRange);
}

}  // namespace
