/*
 * Tests ComplexPlottableLine, LineDrawPlanner and the polygon marker helper. The line keeps a
 * capped list of world points, reports bounds over its finite values, offers a toggling context
 * menu and exports CSV through a replaceable file selector. LineDrawPlanner turns world points
 * into pixel points for a given viewport. It splits them at NaN gaps into segments and reduces
 * runs of points that share a pixel column. Drawing goes through that plan, so the pixel tests
 * check that drawing only in-view points gives the same picture as drawing all of them. They also
 * check that dense segments paint exactly their column spans.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/ComplexPlottableLine.h"
#include "plot/plot2d/LineDrawPlan.h"
#include "plot/plot2d/PolygonMarker.h"
#include "support/GuiTest.h"
#include "support/TestPaths.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Collects the stored x values in order, so the tests can see which points survived and in what
// order.
std::vector<double> Xs(ComplexPlottableLine& line) {
  std::vector<double> xs;
  for (const auto& p : line.GetPoints()) xs.push_back(p.x);
  return xs;
}

// With restart on, a full line empties before it takes the next point. For limit 3 and points
// 1..7: 1,2,3 fill it, 4 restarts it, then 4,5,6 fill it and 7 restarts it, leaving {7}. A limit
// of 0 keeps nothing.
TEST(LineTest, PointLimitKeepsTheNewestPoints) {
  struct Row {
    unsigned limit;
    bool restart;
    std::vector<double> added;
    std::vector<double> kept;
  };
  const Row rows[] = {
      {3, false, {1, 2, 3, 4}, {2, 3, 4}},
      {3, false, {1, 2}, {1, 2}},
      {1, false, {1, 2, 3}, {3}},
      {0, false, {1, 2}, {}},
      {3, true, {1, 2, 3, 4}, {4}},
      {3, true, {1, 2, 3, 4, 5, 6, 7}, {7}},
      {20, false, {}, {}},
  };
  for (const auto& r : rows) {
    ComplexPlottableLine line;
    line.SetMaxPoints(r.limit);
    line.SetRestartAtLimit(r.restart);
    // y is -x, so a kept point can be recognised by its x alone.
    for (double v : r.added) line.AddPoint(v, -v);
    EXPECT_EQ(Xs(line), r.kept) << "limit " << r.limit;
  }
}

// Lowering the limit trims the existing points to the newest ones at once. Raising it later lets
// the line grow to the new limit before trimming again: {6,7} plus 8..12 under limit 4 leaves
// 9..12.
TEST(LineTest, LoweringTheLimitCutsToTheNewestAndStaysThere) {
  ComplexPlottableLine line;
  for (int i = 1; i <= 5; ++i) line.AddPoint(i, i);
  line.SetMaxPoints(2);
  EXPECT_EQ(Xs(line), (std::vector<double>{4, 5}));
  line.AddPoint(6, 6);
  line.AddPoint(7, 7);
  EXPECT_EQ(Xs(line), (std::vector<double>{6, 7}));
  line.SetMaxPoints(4);
  for (int i = 8; i <= 12; ++i) line.AddPoint(i, i);
  EXPECT_EQ(Xs(line), (std::vector<double>{9, 10, 11, 12}));
  line.Clear();
  EXPECT_EQ(line.GetCount(), 0u);
}

// An empty line reports zero bounds. Each coordinate is judged on its own: (NaN, 100) still sets
// the top to 100, (-3, NaN) still sets the left, and the infinite x adds nothing to the right.
TEST(LineTest, BoundsCoverTheFiniteValues) {
  ComplexPlottableLine line;
  plot_bounds_t empty = line.GetBounds();
  EXPECT_EQ(empty.top, 0);
  EXPECT_EQ(empty.right, 0);
  line.AddPoint(1, 5);
  line.AddPoint(kNaN, 100);
  line.AddPoint(-3, kNaN);
  line.AddPoint(2, -1);
  line.AddPoint(std::numeric_limits<double>::infinity(), 0);
  plot_bounds_t b = line.GetBounds();
  EXPECT_EQ(b.top, 100);
  EXPECT_EQ(b.bottom, -1);
  EXPECT_EQ(b.left, -3);
  EXPECT_EQ(b.right, 2);
}

LineDrawPlan Plan(const std::vector<std::pair<double, double>>& points) {
  plot_viewport_t view;
  view.Set(10, 0, 10, 100, 0, 0, 100, 100);  // one world unit a pixel across, 0.1 down
  LineDrawPlan plan;
  LineDrawPlanner planner(view, plan);
  for (auto [x, y] : points) planner.Add(x, y);
  planner.Finish();
  return plan;
}

// segmentEnds holds exclusive end indexes into plan.points: {0,10} end at 2 and {30,40} at 4.
// gapMarks are the pixels of the last point before the gap and the first after it. With no finite
// neighbour there is nothing to mark.
TEST(LineTest, NaNSplitsTheLineAndMarksTheGapsNeighbours) {
  LineDrawPlan plan = Plan({{0, 0}, {10, 1}, {kNaN, 2}, {30, 3}, {40, 4}});
  EXPECT_EQ(plan.segmentEnds, (std::vector<size_t>{2, 4}));
  EXPECT_EQ(plan.gapMarks, (std::vector<wxPoint>{wxPoint(10, 90), wxPoint(30, 70)}));

  LineDrawPlan single = Plan({{5, 5}});
  EXPECT_EQ(single.segmentEnds, (std::vector<size_t>{1}));
  EXPECT_TRUE(single.gapMarks.empty());

  EXPECT_TRUE(Plan({}).points.empty());
  LineDrawPlan allGaps = Plan({{kNaN, 1}, {2, kNaN}});
  EXPECT_TRUE(allGaps.points.empty());
  EXPECT_TRUE(allGaps.gapMarks.empty());
}

TEST(LineTest, PointsSharingAColumnAreReducedToTheirExtremes) {
  // 1000 points in column 5 swinging between rows 0 and 100, then one more column.
  std::vector<std::pair<double, double>> points;
  // x steps of 0.0001 keep all 1000 points within 5.0..5.0999, so all are in column 5. y cycles
  // through 0..10 in sevenths of the cycle, covering rows 100 down to 0.
  for (int i = 0; i < 1000; ++i) points.push_back({5.0 + i * 0.0001, (i % 7) * (10.0 / 6)});
  points.push_back({6.5, 3});
  LineDrawPlan plan = Plan(points);
  ASSERT_EQ(plan.segmentEnds.size(), 1u);
  ASSERT_LE(plan.points.size(), 5u);
  int lowest = 1000, highest = -1000;
  // Every planned point but the last must lie in column 5 and between them reach both extreme
  // rows.
  for (size_t i = 0; i + 1 < plan.points.size(); ++i) {
    EXPECT_EQ(plan.points[i].x, 5);
    lowest = std::min(lowest, plan.points[i].y);
    highest = std::max(highest, plan.points[i].y);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 100);
  // i=0 has y 0, so row 100. The final (6.5, 3) truncates to column 6 and row (10-3)/0.1 = 70.
  EXPECT_EQ(plan.points.front(), wxPoint(5, 100));  // the first point stays first
  EXPECT_EQ(plan.points.back(), wxPoint(6, 70));
}

TEST(LineTest, DenseSegmentsAreDrawnAsOneSpanAColumn) {
  // Three points in column 5, then one in column 6, then a jump of 4 columns.
  LineDrawPlan dense = Plan({{5.1, 1}, {5.2, 9}, {5.3, 4}, {6.5, 2}});
  // The three points in column 5 and the next in column 6 advance at most one column at a time, so
  // the segment is marked dense.
  ASSERT_EQ(dense.segmentDense, (std::vector<bool>{true}));
  std::vector<std::array<int, 3>> spans;
  // One callback per column with its x and top and bottom rows. Column 5 holds rows 90, 10 and 60,
  // giving 10..90. Column 6 holds only row 80, but its span reaches up to 60.
  dense.ForEachColumnSpan(0, dense.points.size(), [&](int x, int top, int bottom) {
    spans.push_back({x, top, bottom});
  });
  // Column 6 reaches up to column 5's last point (row 60) so the trace stays joined.
  EXPECT_EQ(spans, (std::vector<std::array<int, 3>>{{5, 10, 90}, {6, 60, 80}}));

  // A jump of four columns, or x moving backwards, keeps a segment out of the dense path.
  LineDrawPlan sparse = Plan({{1, 1}, {5, 2}});
  EXPECT_EQ(sparse.segmentDense, (std::vector<bool>{false}));
  LineDrawPlan backwards = Plan({{6, 1}, {5, 2}});
  EXPECT_EQ(backwards.segmentDense, (std::vector<bool>{false}));
}

TEST(LineTest, PolygonMarkerCorners) {
  // The first vertex of a triangle points straight up at radius 10. A square's first two vertices
  // share a y, and -10/√2 ≈ -7.07 comes out as -7.
  auto triangle = RegularPolygonVertices(3, 10);
  EXPECT_EQ(triangle[0], wxPoint(0, -10));  // a corner straight up
  auto square = RegularPolygonVertices(4, 10);
  EXPECT_EQ(square[0].y, square[1].y);  // a flat top edge
  EXPECT_EQ(square[0], wxPoint(-7, -7));
  EXPECT_EQ(RegularPolygonVertices(5, 3).size(), 5u);
}

// Menu labels name the action the item will take. Points start hidden, so the item reads "Show
// Points"; lines start shown, so it reads "Hide Lines". Sending the same command twice restores
// the first label.
TEST(LineTest, MenuTogglesRelabelTheirItems) {
  ComplexPlottableLine line;
  wxMenu* menu = line.GetContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->FindItem(ComplexPlottableLine::ID_SHOW_POINTS)->GetItemLabel(), "Show Points");
  EXPECT_EQ(menu->FindItem(ComplexPlottableLine::ID_SHOW_LINES)->GetItemLabel(), "Hide Lines");
  wxCommandEvent toggle(wxEVT_MENU, ComplexPlottableLine::ID_SHOW_POINTS);
  line.OnMenuCommand(toggle);
  EXPECT_TRUE(line.ArePointsShown());
  EXPECT_EQ(menu->FindItem(ComplexPlottableLine::ID_SHOW_POINTS)->GetItemLabel(), "Hide Points");
  line.OnMenuCommand(toggle);
  EXPECT_EQ(menu->FindItem(ComplexPlottableLine::ID_SHOW_POINTS)->GetItemLabel(), "Show Points");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LineTest, CsvExportWritesEachPointAsTwoExponentNumbers) {
  jex::test::TempDir dir;
  ComplexPlottableLine line;
  line.AddPoint(1, 2);
  line.AddPoint(3, 4.5e-7);
  line.AddPoint(-1234.5, kNaN);
  std::string path = dir.File("data.csv");
  // The installed handler stands in for the file dialog. It checks the message and the suggested
  // file name, then answers with the temporary path. The previous handler is restored right after
  // the command so later tests see the normal selector.
  auto previous = jex::modal::SetFileSelectorHandler([&](const wxString& message, const wxString&, const wxString& file,
                                                         const wxString&, const wxString&, int, wxWindow*) {
    EXPECT_EQ(message, "Save Data CSV");
    EXPECT_EQ(file, "data.csv");
    return wxString(path);
  });
  wxCommandEvent save(wxEVT_MENU, ComplexPlottableLine::ID_SAVE_CSV);
  line.OnMenuCommand(save);
  jex::modal::SetFileSelectorHandler(previous);
  // Each point is one line of two exponent numbers joined by a comma and space. A NaN value is
  // written as nan.
  EXPECT_EQ(ReadFile(path),
            "1.000000e+00, 2.000000e+00\n"
            "3.000000e+00, 4.500000e-07\n"
            "-1.234500e+03, nan\n");
}

TEST(LineTest, CsvExportFailuresAreReported) {
  ComplexPlottableLine line;
  line.AddPoint(1, 2);
  jex::test::MessageBoxRecorder boxes;
  // MessageBoxRecorder collects the boxes shown. A folder that does not exist fails at open with
  // one message. /dev/full fails while writing with a different one, and both calls return false.
  EXPECT_FALSE(line.SaveCsvTo("/nonexistent-folder/data.csv"));
  // A full disk: the open succeeds, the writes do not.
  EXPECT_FALSE(line.SaveCsvTo("/dev/full"));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].message, "Error opening file");
  EXPECT_EQ(boxes.shown()[0].caption, "Message");
  EXPECT_TRUE(boxes.shown()[1].message.StartsWith("Error writing file"));
}

// A writer thread appends 4000 points, putting NaN in every 500th and clearing every 1000th.
// Meanwhile the main thread draws through both paths and reads the bounds. The test checks that
// this completes and that the cap of 1500 still holds.
TEST(LineTest, DrawingWhileAnotherThreadAppends) {
  ComplexPlottableLine line;
  line.SetMaxPoints(1500);
  wxBitmap bitmap(300, 200);
  wxMemoryDC dc(bitmap);
  plot_viewport_t view;
  view.Set(2, 0, 4, 4000, 0, 0, 200, 300);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 4000; ++i) {
      line.AddPoint(i, std::sin(i * 0.01) + (i % 500 == 0 ? kNaN : 0.0));
      if (i % 1000 == 0) line.Clear();
    }
    done = true;
  });
  int draws = 0;
  // Keeps drawing until the writer is done and at least three draws have happened, even if the
  // writer finishes first.
  while (!done || draws < 3) {
    line.Draw(dc, view);
    line.DrawCached(dc, view);
    line.GetBounds();
    ++draws;
  }
  writer.join();
  EXPECT_LE(line.GetCount(), 1500u);
}

// Draws the line into a white picture and returns its pixels.
std::vector<unsigned char> Picture(ComplexPlottableLine& line, const plot_viewport_t& view) {
  // A 24-bit bitmap matches the three bytes per pixel counted when copying the image data below.
  wxBitmap bitmap(view.pixelWidth, view.pixelHeight, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    plot_viewport_t copy = view;
    line.Draw(dc, copy);
  }
  wxImage image = bitmap.ConvertToImage();
  return std::vector<unsigned char>(image.GetData(), image.GetData() + view.pixelWidth * view.pixelHeight * 3);
}

TEST(LineTest, AGrowingLineDrawsOnlyThePointsInViewAndTheSamePicture) {
  ComplexPlottableLine line;
  line.SetMaxPoints(20000);
  for (int i = 0; i < 20000; ++i) {
    // Gaps of a few points now and then, one right at an edge of the views below.
    const bool gap = i % 997 < 3 || (i >= 9000 && i < 9003);
    // x grows steadily and NaN appears only in y, so the line still counts as growing in x. The
    // gap at i 9000..9002 falls at x 4.5, the left edge of every view below.
    line.AddPoint(i * 0.0005, gap ? kNaN : 150 * std::sin(i * 0.003) + 40 * std::sin(i * 0.37));
  }
  ASSERT_TRUE(line.XOnlyGrows());
  // The whole line, a tenth and a hundredth, the last two starting at the gap.
  for (double width : {10.0, 1.0, 0.1}) {
    SCOPED_TRACE(width);
    plot_viewport_t view;
    // y 200..-200 on 150 rows and x from 4.5 across the given width on 400 columns. Width 10
    // covers the whole line from 4.5 on, while 1 and 0.1 show small slices.
    view.Set(200, 4.5, 400, width, 0, 0, 150, 400);
    line.SetViewSearch(false);
    const auto everyPoint = Picture(line, view);
    line.SetViewSearch(true);
    const auto inView = Picture(line, view);
    EXPECT_TRUE(everyPoint == inView);
    // The background is 255 everywhere, so any zero byte means some dark pixel was drawn.
    EXPECT_NE(std::count(inView.begin(), inView.end(), 0), 0) << "something was drawn";
  }
  // x 1.0 is below the last x (9.9995), so the line stops counting as growing. Clear resets that,
  // and a NaN x ends it again.
  line.AddPoint(1.0, 0.0);  // x going back: the plain path from now on
  EXPECT_FALSE(line.XOnlyGrows());
  line.Clear();
  EXPECT_TRUE(line.XOnlyGrows());
  line.AddPoint(kNaN, 1.0);
  EXPECT_FALSE(line.XOnlyGrows());
}

// A dense line is drawn as its column spans, each covering exactly its
// column's rows from top to bottom: the picture is the spans' own, pixel for
// pixel, wherever the spans' ends fall.
TEST(LineTest, DenseSpansCoverExactlyTheirRows) {
  ComplexPlottableLine line;
  line.SetMaxPoints(20000);
  // The same curve without gaps, so the planner should give one dense segment.
  for (int i = 0; i < 20000; ++i) line.AddPoint(i * 0.0005, 150 * std::sin(i * 0.003) + 40 * std::sin(i * 0.37));
  plot_viewport_t view;
  view.Set(200, 4.5, 400, 10, 0, 0, 150, 400);
  line.SetPen(wxPen(wxColour(200, 30, 60), 1));
  const auto drawn = Picture(line, view);

  LineDrawPlan plan;
  {
    // Rebuilds the plan from the stored points with the view that Picture drew with.
    LineDrawPlanner planner(view, plan);
    for (const auto& p : line.GetPoints()) planner.Add(p.x, p.y);
    planner.Finish();
  }
  ASSERT_EQ(plan.segmentDense, (std::vector<bool>{true}));
  // The expected picture starts white, and each span paints its rows in the pen colour. Rows and
  // columns outside the bitmap are skipped.
  std::vector<unsigned char> expected(drawn.size(), 255);
  int spans = 0;
  plan.ForEachColumnSpan(0, plan.points.size(), [&](int x, int top, int bottom) {
    ++spans;
    for (int y = std::max(top, 0); y <= std::min(bottom, view.pixelHeight - 1); ++y) {
      if (x < 0 || x >= view.pixelWidth) continue;
      unsigned char* pixel = &expected[(static_cast<size_t>(y) * view.pixelWidth + x) * 3];
      pixel[0] = 200, pixel[1] = 30, pixel[2] = 60;
    }
  });
  // More than 200 spans across 400 columns means the comparison covers much of the picture.
  EXPECT_GT(spans, view.pixelWidth / 2);
  EXPECT_TRUE(drawn == expected);
}

}  // namespace
