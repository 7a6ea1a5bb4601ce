/*
 * Tests zoom and pan. ZoomOnRelease maps a tool, a view and the press and release pixels to a new
 * viewport, or to none when nothing should change. PanView moves a view by a pixel drag without
 * changing its extents. MouseZoomController receives a PlotterWindow's mouse events: a press
 * captures the mouse and shows the rubber band by enabling itself as a plottable. Motion pans, and
 * a release applies the tool. The tests also cover autoscale commands, which act at once and never
 * become the selected tool, and the toolbar it builds.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/toolbar.h>

#include "plot/plot2d/MouseZoomController.h"
#include "plot/plot2d/PlotterWindow.h"
#include "plot/plot2d/ZoomGeometry.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace {

// x 0..100 on 100 columns, y -10..10 on 200 rows.
plot_viewport_t BaseView() {
  plot_viewport_t v;
  v.Set(10, 0, 20, 100, 0, 0, 200, 100);
  return v;
}

struct Rect {
  double top, left, height, width;
};

// BaseView is 1 x unit per column and 0.1 y per row. The box (10,20)-(60,120) gives x 10..60 and y
// from 10-2 = 8 down over 100 rows, a height of 10. Clamping a box beyond the area turns -50 into
// 0 and row 300 into 200. Zoom in at (50,100) halves the view around x 50 and y 0, and zoom out
// doubles it. A zoom x released on row 201, past the 200 rows, is refused.
TEST(ZoomGeometryTest, ReleaseTable) {
  struct Row {
    const char* what;
    int tool;
    wxPoint press, release;
    bool changes;
    Rect result;
  };
  const Row rows[] = {
      {"box", kZoomBox, {10, 20}, {60, 120}, true, {8, 10, 10, 50}},
      {"box dragged backwards", kZoomBox, {60, 120}, {10, 20}, true, {8, 10, 10, 50}},
      {"box leaving the area is clamped", kZoomBox, {-50, -30}, {60, 300}, true, {10, 0, 20, 60}},
      {"box of zero width changes only y", kZoomBox, {30, 20}, {30, 120}, true, {8, 0, 10, 100}},
      {"box of zero size", kZoomBox, {30, 30}, {30, 30}, false, {}},
      {"zoom x", kZoomX, {10, 50}, {40, 60}, true, {10, 10, 20, 30}},
      {"zoom x leaving the area vertically", kZoomX, {10, 50}, {40, 201}, false, {}},
      {"zoom x of zero width", kZoomX, {10, 50}, {10, 60}, false, {}},
      {"zoom y", kZoomY, {10, 50}, {40, 150}, true, {5, 0, 10, 100}},
      {"zoom y leaving the area sideways", kZoomY, {-1, 50}, {40, 150}, false, {}},
      {"zoom in", kZoomIn, {50, 100}, {50, 100}, true, {5, 25, 10, 50}},
      {"zoom out", kZoomOut, {50, 100}, {50, 100}, true, {20, -50, 40, 200}},
      {"zoom out x", kZoomOutX, {50, 100}, {90, 150}, true, {10, -50, 20, 200}},
      {"zoom out y", kZoomOutY, {50, 100}, {90, 150}, true, {20, 0, 40, 100}},
      {"no zooming", kZoomNone, {10, 20}, {60, 120}, false, {}},
      {"pan acts while moving", kZoomPan, {10, 20}, {60, 120}, false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto next = ZoomOnRelease(r.tool, BaseView(), r.press, r.release);
    ASSERT_EQ(next.has_value(), r.changes);
    if (!next) continue;
    EXPECT_DOUBLE_EQ(next->top, r.result.top);
    EXPECT_DOUBLE_EQ(next->left, r.result.left);
    EXPECT_DOUBLE_EQ(next->height, r.result.height);
    EXPECT_DOUBLE_EQ(next->width, r.result.width);
    // bottom is kept consistent with top and height in every result.
    EXPECT_DOUBLE_EQ(next->bottom, next->top - next->height);
  }
}

// After the first zoom in, column 50 is still x 50 (25 + 50·0.5) and row 100 is still y 0. So the
// second gives width 25 from 37.5 and top 2.5, and zoom out returns to width 50.
TEST(ZoomGeometryTest, ZoomInTwiceThenOutKeepsThePointUnderTheMouse) {
  plot_viewport_t v = *ZoomOnRelease(kZoomIn, BaseView(), {50, 100}, {50, 100});
  v = *ZoomOnRelease(kZoomIn, v, {50, 100}, {50, 100});
  EXPECT_DOUBLE_EQ(v.width, 25);
  EXPECT_DOUBLE_EQ(v.left, 37.5);
  EXPECT_DOUBLE_EQ(v.top, 2.5);
  v = *ZoomOnRelease(kZoomOut, v, {50, 100}, {50, 100});
  EXPECT_DOUBLE_EQ(v.width, 50);
  EXPECT_DOUBLE_EQ(v.left, 25);
  EXPECT_DOUBLE_EQ(v.height, 10);
}

TEST(ZoomGeometryTest, PanMovesTheViewWithoutStretchingIt) {
  plot_viewport_t v = BaseView();
  v.keepRight = v.keepBottom = true;  // as the viewport dialog leaves it
  // The mouse moves 10 columns right and 10 rows up. The view moves the other way: left 0-10 =
  // -10, top 10-10·0.1 = 9. Width and height stay the same despite the keep flags.
  plot_viewport_t n = PanView(v, {50, 100}, {60, 90});
  EXPECT_DOUBLE_EQ(n.left, -10);
  EXPECT_DOUBLE_EQ(n.width, 100);
  EXPECT_DOUBLE_EQ(n.top, 9);
  EXPECT_DOUBLE_EQ(n.height, 20);
}

// A plotter window in a frame, its mouse events handed to a zoom controller.
class ZoomWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "zoom", wxDefaultPosition, wxSize(200, 300));
    window_ = new PlotterWindow(frame_, "PlotterWindow");
    window_->AddPlottable(&zoom_);
    window_->SetMouseTarget(&zoom_);
    frame_->Show();
    jex::test::PumpEvents(200);
    wxSize size = window_->GetClientSize();
    plot_viewport_t v;
    // Sized to the client area only after the frame is shown and laid out.
    v.Set(10, 0, 20, 100, 0, 0, size.y, size.x);
    window_->SetViewport(v);
  }
  void TearDown() override {
    // Detached from the window before the frame is destroyed.
    window_->RemovePlottable(&zoom_);
    frame_->Destroy();
    jex::test::PumpEvents();
  }
  void Mouse(wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    // Down and motion events carry the left button as held, so motion counts as a drag; the
    // release does not.
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    window_->GetEventHandler()->ProcessEvent(event);
  }
  void Drag(wxPoint from, wxPoint to) {
    Mouse(wxEVT_LEFT_DOWN, from.x, from.y);
    Mouse(wxEVT_MOTION, to.x, to.y);
    Mouse(wxEVT_LEFT_UP, to.x, to.y);
  }

  wxFrame* frame_ = nullptr;
  PlotterWindow* window_ = nullptr;
  MouseZoomController zoom_;
};

TEST_F(ZoomWindowTest, ADragCapturesTheMouseAndTheReleaseAppliesTheTool) {
  zoom_.SelectTool(kZoomBox);
  plot_viewport_t before = window_->GetViewport();
  Mouse(wxEVT_LEFT_DOWN, 10, 20);
  EXPECT_TRUE(window_->HasCapture());
  EXPECT_TRUE(zoom_.PlottableObject::IsEnabled());  // the rubber band shows
  Mouse(wxEVT_MOTION, 60, 80);
  Mouse(wxEVT_LEFT_UP, 60, 80);
  EXPECT_FALSE(window_->HasCapture());
  EXPECT_FALSE(zoom_.PlottableObject::IsEnabled());
  // The window ends up with exactly what ZoomOnRelease gives for the same press and release.
  auto expected = ZoomOnRelease(kZoomBox, before, {10, 20}, {60, 80});
  EXPECT_TRUE(window_->GetViewport() == *expected);
}

TEST_F(ZoomWindowTest, ZoomInAndOutByClicksAndAutoscaleCommands) {
  plot_viewport_t start = window_->GetViewport();
  zoom_.SelectTool(kZoomIn);
  Drag({50, 100}, {50, 100});
  EXPECT_DOUBLE_EQ(window_->GetViewport().width, 50);
  zoom_.SelectTool(kZoomOut);
  Drag({50, 100}, {50, 100});
  EXPECT_DOUBLE_EQ(window_->GetViewport().width, 100);
  EXPECT_DOUBLE_EQ(window_->GetViewport().height, start.height);

  zoom_.SelectTool(kZoomNone);
  plot_viewport_t kept = window_->GetViewport();
  // With no tool, a drag changes nothing and leaves no capture.
  Drag({5, 5}, {80, 90});
  EXPECT_TRUE(window_->GetViewport() == kept);
  EXPECT_FALSE(window_->HasCapture());

  // Autoscale commands act at once and leave the tool as it was.
  zoom_.SelectTool(kAutoScale);
  // Selecting an autoscale command leaves the tool as it was.
  EXPECT_EQ(zoom_.GetTool(), kZoomNone);
}

TEST_F(ZoomWindowTest, PanFollowsTheMouseWhileTheButtonIsHeld) {
  zoom_.SelectTool(kZoomPan);
  plot_viewport_t start = window_->GetViewport();
  Mouse(wxEVT_LEFT_DOWN, 50, 50);
  Mouse(wxEVT_MOTION, 60, 50);
  Mouse(wxEVT_MOTION, 70, 50);
  Mouse(wxEVT_LEFT_UP, 70, 50);
  // Two motions of 10 columns each pan by 20 columns' worth of x, and the width stays the same.
  EXPECT_DOUBLE_EQ(window_->GetViewport().left, start.left - 20 * start.xPerPixel);
  EXPECT_DOUBLE_EQ(window_->GetViewport().width, start.width);
  // Motion without the button does not pan.
  Mouse(wxEVT_MOTION, 90, 50);
  EXPECT_DOUBLE_EQ(window_->GetViewport().left, start.left - 20 * start.xPerPixel);
}

TEST_F(ZoomWindowTest, ABandLeavingThePlotAndALostCaptureCancelTheDrag) {
  zoom_.SelectTool(kZoomX);
  plot_viewport_t start = window_->GetViewport();
  // Releasing below pixelBottom refuses the zoom x, and the band is hidden again.
  Drag({10, 50}, {40, window_->GetViewport().pixelBottom + 20});
  EXPECT_TRUE(window_->GetViewport() == start);
  EXPECT_FALSE(zoom_.PlottableObject::IsEnabled());

  zoom_.SelectTool(kZoomBox);
  Mouse(wxEVT_LEFT_DOWN, 10, 10);
  // A lost capture ends the drag, so a later release has nothing to apply.
  wxMouseCaptureLostEvent lost(window_->GetId());
  window_->ReleaseMouse();
  window_->GetEventHandler()->ProcessEvent(lost);
  EXPECT_FALSE(zoom_.IsDragging());
  Mouse(wxEVT_LEFT_UP, 90, 90);  // a stray release changes nothing
  EXPECT_TRUE(window_->GetViewport() == start);
}

TEST(ZoomControllerTest, CommandsWithoutAWindowDoNothing) {
  MouseZoomController zoom;
  // With no window, the autoscale commands neither act nor become the tool. Zoom tools are still
  // stored.
  zoom.SelectTool(kAutoScale);
  zoom.SelectTool(kAutoScaleX);
  EXPECT_EQ(zoom.GetTool(), kZoomNone);
  zoom.SelectTool(kZoomOutY);
  EXPECT_EQ(zoom.GetTool(), kZoomOutY);
}

TEST(ZoomControllerTest, ToolBarGetsTheNineToolsWithTheirIcons) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tools");
  wxToolBar* bar = frame->CreateToolBar();
  bar->SetToolBitmapSize(wxSize(16, 16));
  MouseZoomController::AppendToolBarTools(bar);
  bar->Realize();
  // nine tools plus one separator gives ten entries.
  EXPECT_EQ(bar->GetToolsCount(), 10u);  // nine tools and a separator
  for (int id : {kZoomX, kZoomY, kZoomBox, kZoomOutX, kZoomOutY, kZoomPan, kAutoScale, kAutoScaleX, kAutoScaleY}) {
    wxToolBarToolBase* tool = bar->FindById(id);
    ASSERT_NE(tool, nullptr) << id;
    EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << id;
    EXPECT_EQ(tool->GetNormalBitmap().GetWidth(), 16);
  }
  EXPECT_EQ(bar->FindById(kAutoScaleY)->GetLabel(), "AUtoscale Height");
  frame->Show();
  // The saved screenshot of the toolbar must show the toolbar itself.
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(bar, "plot2d-zoom-tools"), bar));
  frame->Destroy();
  jex::test::PumpEvents();
}

}  // namespace
