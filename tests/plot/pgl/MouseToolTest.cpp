// The mouse tools' gestures on a view without a window: what a press, a drag
// and a release do to the view or to a dragged line.
#include <gtest/gtest.h>

#include "plot/pgl/pglMouseTools.h"
#include "plot/pgl/pglViewport.h"

namespace {

// 0..10 x 0..10 on 100 x 100 pixels: ten pixels a unit, y upward.
struct ToolFixture : ::testing::Test {
  ToolFixture() {
    view.SetPixelRect(0, 0, 100, 100);
    view.SetRange(0, 10, 0, 10);
  }
  static wxMouseEvent Mouse(wxEventType type, int x, int y, bool leftHeld) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.m_leftDown = leftHeld;
    return e;
  }
  // Press at `from`, drag through `via`, release at `to`, with the left button.
  static void Drag(pgl_wxMouseHandler& tool, wxPoint from, std::vector<wxPoint> via, wxPoint to) {
    wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, from.x, from.y, true);
    tool.OnMouseEvent(down);
    for (wxPoint p : via) {
      wxMouseEvent move = Mouse(wxEVT_MOTION, p.x, p.y, true);
      tool.OnMouseEvent(move);
    }
    wxMouseEvent up = Mouse(wxEVT_LEFT_UP, to.x, to.y, false);
    tool.OnMouseEvent(up);
  }
  static void Click(pgl_wxMouseHandler& tool, wxPoint at) { Drag(tool, at, {}, at); }
  void ExpectView(float x1, float x2, float y1, float y2) {
    EXPECT_FLOAT_EQ(view.GetBox().min.x, x1);
    EXPECT_FLOAT_EQ(view.GetBox().max.x, x2);
    EXPECT_FLOAT_EQ(view.GetBox().min.y, y1);
    EXPECT_FLOAT_EQ(view.GetBox().max.y, y2);
  }
  pglViewport view;
};

TEST_F(ToolFixture, ZoomInAndOutAroundTheClick) {
  pgl_wxMouseZoomIn in;
  in.SetTarget(&view);
  Click(in, {50, 50});
  ExpectView(2.5f, 7.5f, 2.5f, 7.5f);
  EXPECT_FALSE(in.IsVisible());

  view.SetRange(0, 10, 0, 10);
  pgl_wxMouseZoomOut out;
  out.SetTarget(&view);
  Click(out, {50, 50});
  ExpectView(-5, 15, -5, 15);

  view.SetRange(0, 10, 0, 10);
  pgl_wxMouseXZoomOut outX;
  outX.SetTarget(&view);
  Click(outX, {20, 50});
  ExpectView(-8, 12, 0, 10);
  pgl_wxMouseYZoomOut outY;
  outY.SetTarget(&view);
  Click(outY, {20, 50});
  ExpectView(-8, 12, -5, 15);
}

TEST_F(ToolFixture, BoxZoomInEitherDirection) {
  pgl_wxMouseBoxZoom box;
  box.SetTarget(&view);
  EXPECT_FALSE(box.IsVisible());
  Drag(box, {20, 80}, {{40, 60}}, {60, 40});  // world (2, 2) to (6, 6)
  ExpectView(2, 6, 2, 6);
  EXPECT_FALSE(box.IsVisible());

  view.SetRange(0, 10, 0, 10);
  Drag(box, {60, 40}, {{40, 60}}, {20, 80});  // backwards
  ExpectView(2, 6, 2, 6);
}

TEST_F(ToolFixture, ZoomClicksAndReleasesOutsideKeepTheView) {
  pgl_wxMouseBoxZoom box;
  box.SetTarget(&view);
  Click(box, {50, 50});  // no drag: the view stays (it used to collapse)
  ExpectView(0, 10, 0, 10);
  Drag(box, {50, 50}, {}, {51, 52});  // a twitch under the drag distance
  ExpectView(0, 10, 0, 10);
  Drag(box, {20, 20}, {{60, 60}}, {140, 60});  // released beside the canvas
  ExpectView(0, 10, 0, 10);
  EXPECT_FALSE(box.IsVisible());
  Drag(box, {20, 20}, {}, {21, 80});  // a tall, thin box zooms y only
  ExpectView(0, 10, 2, 8);

  view.SetRange(0, 10, 0, 10);
  pgl_wxMouseXZoomIn bandX;
  bandX.SetTarget(&view);
  Click(bandX, {30, 30});
  ExpectView(0, 10, 0, 10);
  Drag(bandX, {30, 90}, {}, {70, 10});  // y of the drag does not matter
  ExpectView(3, 7, 0, 10);
  pgl_wxMouseYZoomIn bandY;
  bandY.SetTarget(&view);
  Drag(bandY, {0, 90}, {}, {100, 50});
  ExpectView(3, 7, 1, 5);
}

TEST_F(ToolFixture, PanFollowsThePointerAndToolsWithoutATargetDoNothing) {
  pgl_wxMouseSlideXY pan;
  pan.SetTarget(&view);
  Drag(pan, {50, 50}, {{60, 40}}, {60, 40});  // right and up by ten pixels
  ExpectView(-1, 9, -1, 9);

  pgl_wxMouseZoomIn idle;
  wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, 5, 5, true);
  idle.OnMouseEvent(down);
  EXPECT_TRUE(down.GetSkipped());
  ExpectView(-1, 9, -1, 9);
}

TEST_F(ToolFixture, RotationOneDegreeAPixel) {
  pgl_wxMouseRotateX rx;
  rx.SetTarget(&view);
  Drag(rx, {50, 50}, {{50, 40}}, {50, 40});  // up ten pixels
  EXPECT_FLOAT_EQ(view.GetTransform()->rotX.angle, 10);
  pgl_wxMouseRotateY ry;
  ry.SetTarget(&view);
  Drag(ry, {50, 50}, {{45, 50}}, {45, 50});  // left five
  EXPECT_FLOAT_EQ(view.GetTransform()->rotY.angle, 5);
}

TEST_F(ToolFixture, ADraggedHorizontalLineStopsShortOfTheTopAndBottom) {
  pglMovableConstantLine line(pglPoint(0, 5, 0, 0));
  line.SetAxis(0);
  pgl_wxMouseSlideConstantLine& slide = line.GetSlideTool();
  slide.SetTarget(&view);
  EXPECT_TRUE(line.IsSelectable());
  EXPECT_EQ(line.GetDragTool(), &slide);

  wxMouseEvent down = Mouse(wxEVT_LEFT_DOWN, 50, 30, true);
  slide.OnMouseEvent(down);
  EXPECT_FLOAT_EQ(line.GetPosition().y, 6.6f);  // four pixels below the pointer
  struct Step {
    int x, y;
    float expected;
  };
  const Step steps[] = {
      {50, 50, 4.6f},  {50, 3, 4.6f},  // within five pixels of the top: ignored
      {50, 97, 4.6f},                  // within five pixels of the bottom: ignored
      {500, 20, 7.6f},                 // sideways past the right edge still moves it
      {-20, 60, 3.6f},
  };
  for (const Step& s : steps) {
    wxMouseEvent move = Mouse(wxEVT_MOTION, s.x, s.y, true);
    slide.OnMouseEvent(move);
    EXPECT_FLOAT_EQ(line.GetPosition().y, s.expected) << s.x << "," << s.y;
  }

  pglMovableConstantLine vertical(pglPoint(5, 0, 0, 0));
  vertical.GetSlideTool().SetTarget(&view);
  wxMouseEvent press = Mouse(wxEVT_LEFT_DOWN, 20, 50, true);
  vertical.GetSlideTool().OnMouseEvent(press);
  EXPECT_FLOAT_EQ(vertical.GetPosition().x, 2);
  for (int x : {97, 0}) {  // near the right edge, at the left edge
    wxMouseEvent move = Mouse(wxEVT_MOTION, x, 50, true);
    vertical.GetSlideTool().OnMouseEvent(move);
    EXPECT_FLOAT_EQ(vertical.GetPosition().x, 2) << x;
  }
  wxMouseEvent otherButton = Mouse(wxEVT_MOTION, 70, 50, false);
  otherButton.m_rightDown = true;
  vertical.GetSlideTool().OnMouseEvent(otherButton);
  EXPECT_FLOAT_EQ(vertical.GetPosition().x, 2);
}

}  // namespace
