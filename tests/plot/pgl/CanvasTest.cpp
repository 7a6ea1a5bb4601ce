// The canvas under Xvfb with Mesa's software renderer: what it draws, reads
// back, compiles and picks, and how it hands the mouse to its tools.
#include <gtest/gtest.h>

#include <FTGL/ftgl.h>
#include <filesystem>

#include "core/widgets/WidgetEvents.h"
#include "plot/pgl/PglTestSupport.h"
#include "plot/pgl/pglDefaultFont.h"
#include "plot/pgl/pglMouseTools.h"
#include "plot/plot2d/RightClickMenuHandler.h"
#include "support/TestPaths.h"

namespace {

using jex::test::CanvasFixture;
using jex::test::TestQuad;

// Writes the image as name plus ".png" into a screenshots folder under the build directory,
// creating the folder first. The result of SaveFile is ignored, so a failed write does not fail
// the test.
void SavePng(const wxImage& image, const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(jex::test::BinaryDir()) / "screenshots";
  std::filesystem::create_directories(dir);
  image.SaveFile((dir / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// The thresholds are loose so that shading from the software renderer still counts. IsDark only
// needs every channel below 90, so black and dark grey both pass.
bool IsRed(const wxColour& c) { return c.Red() > 200 && c.Green() < 60 && c.Blue() < 60; }
bool IsBlue(const wxColour& c) { return c.Blue() > 200 && c.Red() < 60 && c.Green() < 60; }
bool IsGreen(const wxColour& c) { return c.Green() > 200 && c.Red() < 60 && c.Blue() < 60; }
bool IsDark(const wxColour& c) { return c.Red() < 90 && c.Green() < 90 && c.Blue() < 90; }

class CanvasTest : public CanvasFixture {
 protected:
  // Pixel of a world position in the current view (top-down rows).
  wxPoint PixelOf(double x, double y) {
    // x is the offset from the box's left edge divided by world units per pixel. y is flipped
    // against height_ because image rows run downward while world y runs upward. With a y step of
    // extent / height_, min.y lands on row height_ and max.y on row 0.
    pglViewport* v = canvas_->GetViewport();
    return wxPoint(static_cast<int>((x - v->GetBox().min.x) / v->GetXPerPixel()),
                   static_cast<int>(height_ - (y - v->GetBox().min.y) / v->GetYPerPixel()));
  }
  // The event goes through the canvas's own event handler, as a real window event would.
  // m_leftDown is set directly so that tools checking for a held button during motion see one.
  void Send(wxEventType type, wxPoint at, bool leftHeld) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = leftHeld;
    e.SetEventObject(canvas_);
    canvas_->GetEventHandler()->ProcessEvent(e);
  }
};

// The quads split the default -1..1 view into a red upper half and a blue lower half. Finding red
// on row 0 and blue on the last row shows the screenshot is ordered top row first.
TEST_F(CanvasTest, ATwoColourPictureReadsBackTopRowFirst) {
  TestQuad top(-1, 0, 1, 1, 0, pglColor::Red);
  TestQuad bottom(-1, -1, 1, 0, 0, pglColor::Blue);
  canvas_->GetRootGroup()->Add(&top);
  canvas_->GetRootGroup()->Add(&bottom);
  wxImage image = canvas_->GetScreenshot();
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), width_);
  EXPECT_EQ(image.GetHeight(), height_);
  for (int x : {0, width_ / 2, width_ - 1}) {
    EXPECT_TRUE(IsRed(At(image, x, 0))) << x;
    EXPECT_TRUE(IsBlue(At(image, x, height_ - 1))) << x;
  }
  SavePng(image, "pgl_canvas_two_colours");
}

TEST_F(CanvasTest, DrawsALineABandAConstantLineAndText) {
  ASSERT_TRUE(pglLoadDefaultFont());
  // The range is 0..10 on both axes, so PixelOf below can map the object coordinates straight to
  // pixels.
  canvas_->GetViewport()->SetRange(0, 10, 0, 10);
  pglHorizontalBand band(6, 8, 0);
  band.SetColor(pglColor::Green);
  pglGradientLine line;
  line.AddPoint(0, 2);
  line.AddPoint(10, 2);
  line.SetLineWidth(3);
  pglConstantLine constant(pglPoint(5, 0, 2, 0));
  constant.SetColor(pglColor::Red);
  constant.SetLineWidth(3);
  pglString text("Hi", nullptr, "pglString");
  text.GetTransform().translation = pglTranslation(1, 3.5f, 1);
  text.GetTransform().scale = pglScale(0.2f, 0.2f, 1);
  text.GetTransform().Rebuild();
  for (pglRenderableObject* o : std::initializer_list<pglRenderableObject*>{&band, &line, &constant, &text})
    canvas_->GetRootGroup()->Add(o);

  wxImage image = canvas_->GetScreenshot();
  ASSERT_TRUE(image.IsOk());
  SavePng(image, "pgl_canvas_objects");
  // Each sample point lies inside the band, on the gradient line, or on the constant line above
  // the band.
  wxPoint inBand = PixelOf(2, 7), onLine = PixelOf(2, 2), onConstant = PixelOf(5, 4.5);
  EXPECT_TRUE(IsGreen(At(image, inBand.x, inBand.y)));
  EXPECT_TRUE(IsDark(At(image, onLine.x, onLine.y)));
  EXPECT_TRUE(IsRed(At(image, onConstant.x, onConstant.y)));
  EXPECT_TRUE(IsRed(At(image, PixelOf(5, 7).x, PixelOf(5, 7).y)));  // the line is in front of the band
  // The text covers some pixels of its box (1, 3.5) to (4, 5.5), none far right of it.
  int dark = 0;
  // a is the box's top-left pixel (high y gives a small row) and b its bottom-right, so the loops
  // scan only the text's box.
  wxPoint a = PixelOf(1, 5.5), b = PixelOf(4, 3.5);
  for (int y = a.y; y < b.y; ++y)
    for (int x = a.x; x < b.x; ++x) dark += IsDark(At(image, x, y));
  EXPECT_GT(dark, 10);
  // One compile despite the render done for the screenshot shows the text's list is built once and
  // then reused.
  EXPECT_EQ(text.GetCompileCountForTesting(), 1u);
}

TEST_F(CanvasTest, AListIsCompiledOnceAndAgainAfterAChange) {
  pglGradientLine line;
  line.AddPoint(-1, -1);
  line.AddPoint(1, 1);
  canvas_->GetRootGroup()->Add(&line);
  // The second render reuses the list, so the count stays 1. Both the colour change and the added
  // point force one more compile each, and the repeated render after the point adds none.
  canvas_->RenderNow();
  canvas_->RenderNow();
  EXPECT_EQ(line.GetCompileCountForTesting(), 1u);
  line.SetColor(pglColor::Blue);
  canvas_->RenderNow();
  EXPECT_EQ(line.GetCompileCountForTesting(), 2u);
  line.AddPoint(0, 0.5);
  canvas_->RenderNow();
  canvas_->RenderNow();
  EXPECT_EQ(line.GetCompileCountForTesting(), 3u);

  // Hidden: not drawn, yet it learns the view.
  TestQuad hidden(0, 0, 1, 1, 0, pglColor::Red);
  hidden.Hide();
  canvas_->GetRootGroup()->Add(&hidden);
  // The range changes after the hidden quad joins the group. The render must still hand it the new
  // box (max.x 3) without drawing it.
  canvas_->GetViewport()->SetRange(-3, 3, -2, 2);
  canvas_->RenderNow();
  EXPECT_EQ(hidden.renders, 0);
  EXPECT_FLOAT_EQ(hidden.GetLastViewBox().max.x, 3);
}

TEST_F(CanvasTest, ThePickerFindsTheNearerObject) {
  TestQuad plain(-1, -1, 1, 1, 9, pglColor::Grey);  // nearest of all, but not pickable
  TestQuad back(-0.5f, -0.5f, 0.5f, 0.5f, 1, pglColor::Red);
  TestQuad front(-0.5f, -0.5f, 0.5f, 0.5f, 5, pglColor::Blue);
  TestQuad twin(-0.5f, -0.5f, 0.5f, 0.5f, 1, pglColor::Green);
  pglRenderableGroup inner;
  for (TestQuad* q : {&back, &front, &twin}) q->SetSelectable(true);
  pgl_wxMousePicker picker;
  picker.SetTarget(canvas_->GetViewport());
  pglRenderableGroup* root = canvas_->GetRootGroup();
  root->Add(&plain);
  root->Add(&inner);
  inner.Add(&back);
  inner.Add(&front);
  canvas_->RenderNow();
  const wxPoint centre(width_ / 2, height_ / 2);

  int plainRenders = plain.renders;
  // Both selectable quads cover the centre. front, at depth 5, wins over back at depth 1, and
  // plain is not counted among the two hits.
  EXPECT_EQ(picker.PickAt(centre.x, centre.y), &front);
  EXPECT_EQ(plain.renders, plainRenders);  // the selection pass skips what cannot be picked
  EXPECT_EQ(picker.GetHitCount(), 2);

  front.Hide();
  EXPECT_EQ(picker.PickAt(centre.x, centre.y), &back);
  // twin ties with back and is added later, so the first hit at that depth is kept.
  inner.Add(&twin);  // same depth as back, drawn after it
  EXPECT_EQ(picker.PickAt(centre.x, centre.y), &back);
  // Pixel (2,2) is near the corner of the -1..1 view, outside every ±0.5 selectable quad. Only
  // plain covers it, and plain cannot be picked.
  EXPECT_EQ(picker.PickAt(2, 2), nullptr);
}

TEST_F(CanvasTest, DraggingAThresholdLineMovesItAndPostsOneNotice) {
  canvas_->GetViewport()->SetRange(0, 100, 0, 10);
  pglMovableConstantLine threshold(pglPoint(0, 5, 1, 0));
  threshold.SetAxis(0);
  threshold.SetLineWidth(2);
  threshold.SetColor(pglColor::Red);
  threshold.SetId(7001);
  wxEvtHandler owner;
  std::vector<int> notices;
  owner.Bind(wxEVT_COMMAND_VALUE_CHANGED, [&](wxCommandEvent& e) { notices.push_back(e.GetId()); });
  threshold.SetNotifyHandler(&owner);
  canvas_->GetRootGroup()->Add(&threshold);
  pgl_wxMousePicker picker;
  canvas_->SetMouseHandler(&picker);
  canvas_->RenderNow();

  const wxPoint onLine = PixelOf(50, 5);
  // Motion with no button held makes the picker hit the line and take its slide tool as the active
  // drag tool, before any press.
  Send(wxEVT_MOTION, onLine, false);
  EXPECT_EQ(picker.GetHitObject(), &threshold);
  EXPECT_EQ(picker.GetActiveDragTool(), &threshold.GetSlideTool());
  Send(wxEVT_LEFT_DOWN, onLine, true);
  const wxPoint target(onLine.x + 30, onLine.y - 20);
  Send(wxEVT_MOTION, target, true);
  Send(wxEVT_LEFT_UP, target, false);
  // Pumping delivers the queued value-changed notice. Only one arrives, although the line moved on
  // press, on motion, and on release.
  jex::test::PumpEvents();

  // Rows grow downward, so target.y + 4 is four pixels below the pointer, which is where the slide
  // tool puts the line.
  const double expected = canvas_->GetViewport()->PixelToWorldY(target.y + 4);
  EXPECT_NEAR(threshold.GetPosition().y, expected, 1e-4);
  EXPECT_GT(threshold.GetPosition().y, 5.5);
  EXPECT_EQ(notices, std::vector<int>{7001});
  // Detaches the picker before this local object is destroyed.
  canvas_->SetMouseHandler(nullptr);
}

TEST_F(CanvasTest, TheZoomOverlayLeavesLinesSolid) {
  pgl_wxMouseBoxZoom box;
  canvas_->SetMouseHandler(&box);
  // Setting a handler appends it as the root group's last child, so its overlay is drawn after
  // everything else.
  EXPECT_EQ(canvas_->GetRootGroup()->GetChild(canvas_->GetRootGroup()->GetCount() - 1), &box);
  Send(wxEVT_LEFT_DOWN, wxPoint(10, 10), true);
  Send(wxEVT_MOTION, wxPoint(80, 60), true);
  ASSERT_TRUE(box.IsVisible());
  wxImage image = canvas_->GetScreenshot();
  EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
  // (40, 30) lies inside the dragged box from (10, 10) to (80, 60). Half-opaque black over white
  // gives about 128 in each channel.
  const wxColour inside = At(image, 40, 30);  // white under half-opaque black
  EXPECT_GT(inside.Red(), 100);
  EXPECT_LT(inside.Red(), 160);
  Send(wxEVT_LEFT_UP, wxPoint(80, 60), false);
  canvas_->SetMouseHandler(nullptr);
  // Clearing the handler also takes its overlay out of the root group.
  EXPECT_EQ(canvas_->GetRootGroup()->GetCount(), 0u);
}

TEST_F(CanvasTest, ARightClickShowsTheContextMenuOnlyWhenThereIsOne) {
  std::vector<wxMenu*> shown;
  // Records popups instead of showing them. The previous handler is restored at the end so other
  // tests keep it.
  auto previous =
      wxRightClickMenuHandler::SetPopupHandler([&](wxWindow*, wxMenu* menu, const wxPoint&) { shown.push_back(menu); });
  wxContextMenuEvent click(wxEVT_CONTEXT_MENU, canvas_->GetId());
  canvas_->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(shown.empty());
  wxMenu menu;
  canvas_->SetContextMenu(&menu);
  canvas_->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(shown, std::vector<wxMenu*>{&menu});
  canvas_->SetContextMenu(nullptr);
  wxRightClickMenuHandler::SetPopupHandler(previous);
}

TEST(DefaultFontTest, OneFontAndNoneLeftByAFailedLoad) {
  // Freeing first makes the test start with no font, whatever ran before it.
  pglFreeDefaultFont();
  const unsigned char garbage[] = "no font at all";
  // These bytes are not a font. The load fails and leaves the global pointer null rather than
  // holding a half-built font.
  EXPECT_FALSE(pglLoadDefaultFontFrom(garbage, sizeof garbage));
  EXPECT_EQ(pglDefaultFont, nullptr);
  ASSERT_TRUE(pglLoadDefaultFont());
  FTPolygonFont* font = pglDefaultFont;
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FaceSize(), 10u);
  // A second load succeeds and keeps the same font object rather than making another.
  EXPECT_TRUE(pglLoadDefaultFont());
  EXPECT_EQ(pglDefaultFont, font);
}

}  // namespace
