/*
 * Tests PlotterWindow with its plottables and the PlotAxisLabel strip. The fixture shows a real
 * frame and pumps events so the window has a client size before each test. The tests cover
 * autoscaling over enabled lines, keeping the world rectangle on resize, refusing or normalising
 * viewports in SetViewport, drawing at mapped pixels, and the two-way link between plottables and
 * windows that is cut when either side is deleted. They also cover the axis label's number boxes:
 * input filtering, bound checks with message boxes, and following the view except in a box being
 * typed in.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "plot/plot2d/ComplexPlottableLine.h"
#include "plot/plot2d/PlotAxisLabel.h"
#include "plot/plot2d/PlotterWindow.h"
#include "support/GuiTest.h"

namespace {

class PlotterWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "plot", wxDefaultPosition, wxSize(300, 200));
    window_ = new PlotterWindow(frame_, "PlotterWindow");
    window_->SetBackgroundColour(*wxWHITE);
    frame_->Show();
    // Lets the frame lay out and show before tests read sizes or viewports.
    jex::test::PumpEvents(200);
  }
  void TearDown() override {
    // Destroy is deferred, so pumping events lets it take effect before the next test.
    frame_->Destroy();
    jex::test::PumpEvents();
  }
  wxFrame* frame_ = nullptr;
  PlotterWindow* window_ = nullptr;
};

TEST_F(PlotterWindowTest, AutoscaleFitsTheEnabledLines) {
  plot_viewport_t before = window_->GetViewport();
  // With no plottables, AutoScale returns false and leaves the viewport unchanged.
  EXPECT_FALSE(window_->AutoScale());  // nothing takes part
  EXPECT_TRUE(window_->GetViewport() == before);

  ComplexPlottableLine point, other;
  point.AddPoint(1, 2);
  other.AddPoint(-50, 100);
  window_->AddPlottable(&point);
  window_->AddPlottable(&other);
  other.Disable();  // neither drawn nor counted
  window_->SetNiceAxes(false, false);
  // Only the point (1, 2) takes part, so each side is widened by 0.5 as in the autoscale table.
  ASSERT_TRUE(window_->AutoScale());
  const plot_viewport_t& v = window_->GetViewport();
  EXPECT_DOUBLE_EQ(v.top, 2.5);
  EXPECT_DOUBLE_EQ(v.bottom, 1.5);
  EXPECT_DOUBLE_EQ(v.left, 0.5);
  EXPECT_DOUBLE_EQ(v.right, 1.5);

  other.Enable();
  window_->SetYMargin(0.2);
  ASSERT_TRUE(window_->AutoScaleY());  // y only: 2..100 widened by 20 % each side
  // With both lines enabled, y covers 2..100, a range of 98. A 0.2 margin puts the top at 119.6,
  // and x is left alone. AutoScaleX then reaches the other line's x of -50, with no margin in x.
  EXPECT_DOUBLE_EQ(window_->GetViewport().top, 100 + 0.2 * 98);
  EXPECT_DOUBLE_EQ(window_->GetViewport().left, 0.5);
  ASSERT_TRUE(window_->AutoScaleX());
  EXPECT_DOUBLE_EQ(window_->GetViewport().left, -50);
}

// Resizing changes only the pixel size. The world rectangle stays, and xPerPixel is recomputed
// from it.
TEST_F(PlotterWindowTest, ResizeKeepsTheWorldRectangle) {
  plot_viewport_t v;
  v.Set(5, -3, 10, 6, 0, 0, 100, 100);
  window_->SetViewport(v);
  frame_->SetClientSize(240, 120);
  jex::test::PumpEvents(200);
  const plot_viewport_t& now = window_->GetViewport();
  EXPECT_EQ(now.top, 5);
  EXPECT_EQ(now.left, -3);
  EXPECT_EQ(now.height, 10);
  EXPECT_EQ(now.width, 6);
  EXPECT_EQ(now.pixelWidth, window_->GetClientSize().x);
  EXPECT_DOUBLE_EQ(now.xPerPixel, 6.0 / now.pixelWidth);
}

TEST_F(PlotterWindowTest, SetViewportRefusesEmptyViewsAndTurnsReversedOnesRound) {
  plot_viewport_t good = window_->GetViewport();
  plot_viewport_t flat = good;
  // A zero width is refused and the previous viewport kept. A negated height is turned round, so
  // the old top becomes the new bottom and the height is positive again.
  flat.SetWidth(0);
  EXPECT_FALSE(window_->SetViewport(flat));
  EXPECT_TRUE(window_->GetViewport() == good);
  plot_viewport_t reversed = good;
  reversed.SetHeight(-good.height);
  EXPECT_TRUE(window_->SetViewport(reversed));
  EXPECT_EQ(window_->GetViewport().bottom, good.top);
  EXPECT_GT(window_->GetViewport().height, 0);
}

TEST_F(PlotterWindowTest, ALineIsDrawnInItsPenAtTheMappedPixels) {
  ComplexPlottableLine line;
  line.SetPen(wxPen(*wxRED, 1));
  line.AddPoint(0, 0);
  line.AddPoint(10, 0);
  window_->AddPlottable(&line);
  plot_viewport_t v;
  // y 1..-1 on 100 rows puts y 0 on row 50. x -1..11 on 120 columns is 10 pixels per unit, so x
  // 0..10 spans columns 10..110.
  v.Set(1, -1, 2, 12, 0, 0, 100, 120);  // y 0 lies on row 50, x 0..10 on columns 10..110
  window_->SetViewport(v);
  wxBitmap bitmap(120, 100);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    window_->DrawPlottables(dc);
  }
  wxImage image = bitmap.ConvertToImage();
  // Column 60 on row 50 lies on the line, so it is red. Row 30 and column 5 are off the line and
  // keep full green.
  EXPECT_GT(image.GetRed(60, 50), 200);
  EXPECT_LT(image.GetGreen(60, 50), 100);
  EXPECT_EQ(image.GetGreen(60, 30), 255);  // off the line: still white
  EXPECT_EQ(image.GetGreen(5, 50), 255);   // left of the first point
  // Drawing records the viewport it used.
  EXPECT_TRUE(line.GetLastViewport() == window_->GetViewport());
}

// A plottable added to two windows ends up owned by the last one to keep it. Deleting a window
// clears the owner, so later calls such as SetEnabled have no window to reach.
TEST_F(PlotterWindowTest, DestroyingEitherSideFirstLeavesNoDanglingPointer) {
  auto* line = new ComplexPlottableLine;
  window_->AddPlottable(line);
  EXPECT_EQ(line->GetOwnerWindow(), window_);
  delete line;  // leaves the window's list
  EXPECT_TRUE(window_->GetPlottables().empty());

  ComplexPlottableLine survivor;
  auto* second = new PlotterWindow(frame_, "second");
  second->AddPlottable(&survivor);
  window_->AddPlottable(&survivor);
  delete second;
  EXPECT_EQ(survivor.GetOwnerWindow(), window_);
  delete window_;
  // Cleared so no later code uses the deleted window.
  window_ = nullptr;
  EXPECT_EQ(survivor.GetOwnerWindow(), nullptr);
  survivor.SetEnabled(false);  // no window left to repaint
}

class AxisLabelTest : public PlotterWindowTest {
 protected:
  void SetUp() override {
    PlotterWindowTest::SetUp();
    axis_ = new PlotAxisLabel(frame_, "PlotterWindow");
    window_->AddPlottable(axis_);
    plot_viewport_t v;
    // x 0..100 across 200 columns and y 10..-10 on 100 rows.
    v.Set(10, 0, 20, 100, 0, 0, 100, 200);
    window_->SetViewport(v);
  }
  PlotAxisLabel* axis_ = nullptr;
};

TEST_F(AxisLabelTest, TypingIsFilteredToANumber) {
  // Letters, a second dot and a minus that does not follow the e are dropped as the text is set.
  axis_->GetLowerBox()->SetValue("1a2.3.4e-5-");
  EXPECT_EQ(axis_->GetLowerBox()->GetValue(), "12.34e-5");
  axis_->GetUpperBox()->SetValue("5-");
  EXPECT_EQ(axis_->GetUpperBox()->GetValue(), "5");
}

TEST_F(AxisLabelTest, EnterAppliesTheBoundsOrSaysWhyNot) {
  struct Row {
    const char *lower, *upper;
    const char* message;  // null: applied
  };
  // Equal or reversed bounds, a value that does not parse as finite, and a span that overflows are
  // refused with a box, leaving the view as it was. Accepted bounds on the horizontal strip set
  // left and width but not top.
  const Row rows[] = {
      {"10", "10", "Error:  Upper bound is lower than the lower bound!"},
      {"20", "-5", "Error:  Upper bound is lower than the lower bound!"},
      {"0", "1e999", "Error:  The bounds must be finite numbers within the range of the plot!"},
      {"-1e308", "1e308", "Error:  The bounds must be finite numbers within the range of the plot!"},
      {"2", "5", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.upper);
    jex::test::MessageBoxRecorder boxes;
    plot_viewport_t before = window_->GetViewport();
    // ChangeValue sets the text without a text event, so filtering and applying happen only
    // through ApplyBounds.
    axis_->GetLowerBox()->ChangeValue(r.lower);
    axis_->GetUpperBox()->ChangeValue(r.upper);
    axis_->ApplyBounds();
    if (r.message) {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].message, r.message);
      EXPECT_EQ(boxes.shown()[0].caption, "Bound Check Error");
      EXPECT_TRUE(window_->GetViewport() == before);
    } else {
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_EQ(window_->GetViewport().left, 2);
      EXPECT_EQ(window_->GetViewport().width, 3);
      EXPECT_EQ(window_->GetViewport().top, before.top);
    }
  }

  jex::test::MessageBoxRecorder boxes;
  // A vertical strip applies the same bounds to bottom and top.
  axis_->SetOrientation(wxVERTICAL);
  axis_->GetLowerBox()->ChangeValue("-4");
  axis_->GetUpperBox()->ChangeValue("6");
  axis_->ApplyBounds();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(window_->GetViewport().top, 6);
  EXPECT_EQ(window_->GetViewport().bottom, -4);
}

// The bounds follow the view, but in the box the user is typing in: it has
// the keyboard focus and its text is no longer the bound shown. A box that
// only holds the focus follows as well.
TEST_F(AxisLabelTest, TheBoxBeingTypedInKeepsItsTextAndTheOthersFollowTheView) {
  wxTextCtrl* lower = axis_->GetLowerBox();
  wxTextCtrl* upper = axis_->GetUpperBox();
  frame_->Raise();
  // Focus only moves within an active window, and the boxes are filled once the strip has shown
  // the view.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return frame_->IsActive() && !upper->IsEmpty(); }));
  double left = 10;
  // The view moves on; returns once the box without the user's text shows it.
  const auto moveView = [&](wxTextCtrl* follows) {
    plot_viewport_t v = window_->GetViewport();
    v.SetLeft(left += 7);
    window_->SetViewport(v);
    const wxString before = follows->GetValue();
    return jex::test::PumpUntil([&] { return follows->GetValue() != before; });
  };

  lower->SetFocus();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return lower->HasFocus(); }));
  lower->ChangeValue("3");  // typed
  ASSERT_TRUE(moveView(upper));
  EXPECT_EQ(lower->GetValue(), "3");

  // Left, the box shows the view again; the box that takes the focus
  // follows the view while nothing is typed into it.
  upper->SetFocus();
  // Once the lower box loses focus it shows the view again instead of the typed "3".
  ASSERT_TRUE(jex::test::PumpUntil([&] { return upper->HasFocus() && lower->GetValue() != "3"; }));
  EXPECT_TRUE(moveView(upper)) << "the box with the focus kept " << upper->GetValue();
  EXPECT_TRUE(moveView(lower));
}

TEST_F(AxisLabelTest, OnlyAChangedViewRepaintsTheStripAndPicksItsFormat) {
  // The strip paints itself, so the DC passed to Draw is never drawn on.
  wxMemoryDC unused;
  plot_viewport_t v = window_->GetViewport();
  axis_->SetSize(0, 120, 200, 35);
  axis_->Draw(unused, v);
  // GTK paints on its frame clock: give it time to paint the strip, so
  // that the strip knows what it drew.
  for (wxStopWatch watch; watch.Time() < 300;) {
    jex::test::PumpEvents(50);
    wxMilliSleep(10);
  }
  unsigned requests = axis_->GetRepaintRequestsForTesting();
  axis_->Draw(unused, v);
  EXPECT_EQ(axis_->GetRepaintRequestsForTesting(), requests);
  v.SetWidth(0.05);
  axis_->Draw(unused, v);
  EXPECT_EQ(axis_->GetRepaintRequestsForTesting(), requests + 1);
  EXPECT_EQ(axis_->GetTickFormat().text, "%0.4f");
}

}  // namespace
