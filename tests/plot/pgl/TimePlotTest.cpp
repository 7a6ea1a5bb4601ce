// The time plot as its owner and its user meet it: tool bar, menus, axes,
// the JPEG export, printing, and a picture of a few hours of data.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglDefaultFont.h"
#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglMouseToolBar.h"
#include "plot/pgl/pglTimePlot.h"
#include "plot/widgets/cpHighTimeAxis.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/ReleasesSeen.h"
#include "support/ScopedTimeZone.h"
#include "support/TestPaths.h"

namespace {

using jex::test::PumpEvents;
using jex::test::PumpUntil;

// Shows a time plot at 900 x 420 client pixels in its own frame and counts two kinds of notice:
// value-changed events carrying the plot's window id, and axis-changed events from the value axis.
// Tests compare these counters to tell what each action reported to the plot's owner.
class TimePlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "time plot", wxPoint(0, 0), wxDefaultSize);
    plot_ = new pgl_wxTimePlot(frame_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->SetClientSize(900, 420);
    frame_->Show();
    canvas_ = plot_->GetCanvas();
    // Waits until the canvas is on screen and its viewport has taken the canvas's client width,
    // more than 400 pixels, so every size read later is a laid-out one; a failed fatal assert
    // returns from SetUp and gtest skips the test body.
    ASSERT_TRUE(PumpUntil([&] {
      return canvas_->IsShownOnScreen() && canvas_->GetViewport()->GetWidth() > 400 &&
             canvas_->GetViewport()->GetWidth() == canvas_->GetClientSize().x;
    }));
    // Bound on the frame, so it sees the plot's command events as they propagate upward; the id
    // check keeps value-changed events from other windows out of the count.
    frame_->Bind(wxEVT_COMMAND_VALUE_CHANGED, [this](wxCommandEvent& e) {
      if (e.GetId() == pgl_wxTimePlot::kWindowId) ++plotChanges_;
    });
    plot_->GetValueAxis()->Bind(wxEVT_COMMAND_AXIS_CHANGED, [this](wxCommandEvent& e) {
      // Skip lets the axis event go on to any handlers further along after it is counted.
      ++axisChanges_;
      e.Skip();
    });
  }
  void TearDown() override {
    // Tests add renderables that are locals of the test body, so the root group is emptied here
    // and the canvas keeps no pointers to them once they are gone.
    canvas_->GetRootGroup()->Clear();
    frame_->Destroy();
    // Destroy on a frame is deferred; pumping lets it finish before the next test builds its own
    // frame.
    PumpEvents();
  }
  pglViewport* View() { return canvas_->GetViewport(); }
  // Chooses a menu item as a pop-up over the canvas would.
  void Choose(wxMenu* holder, int id) {
    // A menu handler may look up the invoking window to reach the canvas; it is set only around
    // this one event and reset to null so no later event finds it.
    plot_->GetPopupMenu().SetInvokingWindow(canvas_);
    holder->SendEvent(id);
    plot_->GetPopupMenu().SetInvokingWindow(nullptr);
    PumpEvents();
  }
  void Tool(int id) {
    // Sent straight to the tool bar's handler with the bar as its object, as a button press would
    // be; the pump then lets follow-on events such as menu ticks and changed notices run before
    // the test checks.
    wxCommandEvent click(wxEVT_TOOL, id);
    click.SetEventObject(plot_->GetToolBar());
    plot_->GetToolBar()->GetEventHandler()->ProcessEvent(click);
    PumpEvents();
  }
  // Types into a bound box and presses Enter.
  void Type(wxFloatSpinCtrl* box, const wxString& text) {
    // ChangeValue writes the text without a text-changed event, so only the Enter event below
    // makes the box act on it.
    box->GetTextCtrl()->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetTextCtrl()->GetId());
    enter.SetEventObject(box->GetTextCtrl());
    box->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
    PumpEvents();
  }
  void ExpectView(float x1, float x2, float y1, float y2) {
    // Arguments run x range first, then y range; each edge is compared with float tolerance.
    EXPECT_FLOAT_EQ(View()->GetBox().min.x, x1);
    EXPECT_FLOAT_EQ(View()->GetBox().max.x, x2);
    EXPECT_FLOAT_EQ(View()->GetBox().min.y, y1);
    EXPECT_FLOAT_EQ(View()->GetBox().max.y, y2);
  }

  wxFrame* frame_ = nullptr;
  pgl_wxTimePlot* plot_ = nullptr;
  pgl_wxGLCanvas* canvas_ = nullptr;
  int plotChanges_ = 0;
  int axisChanges_ = 0;
};

// Checks the bar alone: twelve tools, with handlers only at some ids, so handler ids are not
// contiguous.
TEST(MouseToolBarTest, HandlersByIdAndTheRotationToolsTakenOff) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tools");
  auto* bar = new pgl_wxMouseToolBar(frame, "pgl_wxMouseToolbar");
  EXPECT_EQ(bar->GetId(), 0);
  EXPECT_EQ(bar->GetToolsCount(), 12u);
  EXPECT_NE(dynamic_cast<pgl_wxMousePicker*>(bar->GetHandler(2)), nullptr);
  EXPECT_NE(dynamic_cast<pgl_wxMouseSlideXY*>(bar->GetHandler(11)), nullptr);
  // Each listed id gives null, whether below, between or above the ids that have handlers.
  for (int id : {-1, 0, 1, 3, 12, 13, 17, 18, 19}) EXPECT_EQ(bar->GetHandler(id), nullptr) << id;
  EXPECT_TRUE(bar->GetToolState(2));  // the first of the group is pressed

  // Taking the rotation tools off drops three tools, yet their handlers stay reachable by id.
  bar->RemoveRotationTools();
  EXPECT_EQ(bar->GetToolsCount(), 9u);
  EXPECT_FALSE(bar->RotationToolsShown());
  EXPECT_TRUE(bar->ZoomToolsShown());
  for (int id : {14, 15, 16}) {
    EXPECT_NE(bar->GetRemovedTool(id), nullptr) << id;
    EXPECT_NE(bar->GetHandler(id), nullptr) << id;
  }
  // Id 13 was never a rotation tool, so nothing was set aside under it.
  EXPECT_EQ(bar->GetRemovedTool(13), nullptr);

  const pglColor halfBlack(0, 0, 0, 0.5f);
  bar->SetHandlersColor(pglColor(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(bar->GetHandler(4)->GetColor(), pglColor(0.2f, 0.4f, 0.6f, 1));
  // Handlers of removed tools take the colour too: id 16 is one of those taken off above.
  EXPECT_EQ(bar->GetHandler(16)->GetColor(), pglColor(0.2f, 0.4f, 0.6f, 1));
  frame->Destroy();
  PumpEvents();
}

TEST_F(TimePlotTest, TheZoomMenuListsTheToolsAndTicksTheChosenOne) {
  pgl_pwxMouseToolbarMenu& menu = plot_->GetToolMenu();
  // The tool ids checked below reach 11, the auto-scale menu starts at 19 and the pop-up's range
  // ends at 23, so the three id ranges stay apart.
  EXPECT_EQ(menu.GetFirstId(), 0);
  EXPECT_EQ(menu.GetMenuItemCount(), 9u);  // the rotation tools are off this plot
  EXPECT_EQ(plot_->GetAutoScaleMenu().GetFirstId(), 19);
  EXPECT_EQ(plot_->GetPopupMenu().GetRangeEnd(), 23);
  EXPECT_TRUE(menu.IsChecked(2));
  EXPECT_EQ(canvas_->GetMouseHandler(), plot_->GetToolBar()->GetHandler(2));

  // The loop checks that exactly one of the nine items is ticked after the choice, and the tool
  // bar and canvas must follow the menu.
  Choose(&menu, 5);  // "Zoom In"
  for (int id : {2, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(menu.IsChecked(id), id == 5) << id;
  EXPECT_TRUE(plot_->GetToolBar()->GetToolState(5));
  EXPECT_FALSE(plot_->GetToolBar()->GetToolState(2));
  EXPECT_EQ(canvas_->GetMouseHandler(), plot_->GetToolBar()->GetHandler(5));

  // The reverse path: a tool-bar press moves the menu tick and raises at least one value-changed
  // notice from the plot.
  Tool(11);  // the tool bar's pan button ticks the menu too
  EXPECT_EQ(canvas_->GetMouseHandler(), plot_->GetToolBar()->GetHandler(11));
  EXPECT_TRUE(menu.IsChecked(11));
  EXPECT_FALSE(menu.IsChecked(5));
  EXPECT_GE(plotChanges_, 1);

  // With the rotation tools on a bar the menu lists fourteen; an entry
  // without a tool takes the canvas's tool away.
  auto* bar = new pgl_wxMouseToolBar(frame_, "second");
  // A stand-alone menu built with ids offset by 100, so each item's id is its tool id plus 100;
  // 114 is tool 14's entry.
  pgl_pwxMouseToolbarMenu full;
  full.SetCanvas(canvas_);
  full.SetToolBars(bar, 0, bar);
  full.Build(100);
  EXPECT_EQ(full.GetMenuItemCount(), 14u);
  ASSERT_NE(full.FindItem(114), nullptr);
  EXPECT_EQ(full.FindItem(114)->GetItemLabelText(), "Rotate X Axis");
  // Tool 17 has no handler on a fresh bar, so choosing its entry leaves the canvas with no mouse
  // handler while the item still gets the tick.
  wxCommandEvent slideZ(wxEVT_MENU, 117);
  full.ProcessEvent(slideZ);
  EXPECT_EQ(canvas_->GetMouseHandler(), nullptr);
  EXPECT_TRUE(full.IsChecked(117));
  bar->Destroy();
}

TEST_F(TimePlotTest, AutoScaleXFromTheMenuFitsXOnlyAndTheAxesFollow) {
  pglGradientLine line;
  line.AddPoint(0, 2);
  line.AddPoint(100, 4);
  canvas_->GetRootGroup()->Add(&line);
  // The line spans x 0..100 and y 2..4; the starting view misses it on both axes, so each
  // auto-scale shows which axis it moved.
  View()->SetRange(10, 20, 0, 1);
  plot_->SetTimeOrigin(cpHighTime(1000, 0.0));
  Choose(&plot_->GetAutoScaleMenu(), 21);  // "AutoScale X"
  ExpectView(0, 100, 0, 1);
  wx_cpHighTimeAxis* time = plot_->GetTimeAxis();
  EXPECT_EQ(time->GetLeftDisplay()->GetTime().GetSeconds(), 1000);
  // The right display is written relative to the origin: the view's right end, 100 seconds,
  // appears as 01:40.000.
  EXPECT_EQ(time->GetRightDisplay()->GetText(), "00:00:01:40.000");
  // The value axis still shows the old upper 1, since only x was fitted.
  EXPECT_DOUBLE_EQ(plot_->GetValueAxis()->GetUpper(), 1);

  // The y span 2..4 is 2, padded by 10 % of it on each side: 2 - 0.2 = 1.8 and 4 + 0.2 = 4.2; x is
  // fitted with no padding.
  Tool(pgl_wxTimePlot::ID_AUTOSCALE);  // both, with 10 % on y
  ExpectView(0, 100, 1.8f, 4.2f);
  EXPECT_FLOAT_EQ(plot_->GetValueAxis()->GetLower(), 1.8f);
  EXPECT_FLOAT_EQ(plot_->GetValueAxis()->GetUpper(), 4.2f);
  // The left display's text is time since the origin, zero at the fitted x minimum of 0.
  EXPECT_EQ(time->GetLeftDisplay()->GetText(), "00:00:00:00.000");

  View()->SetRange(10, 20, 0, 1);
  Tool(pgl_wxTimePlot::ID_AUTOSCALE_Y);
  // Y only: x keeps 10..20 and y gets the same padded 1.8..4.2.
  ExpectView(10, 20, 1.8f, 4.2f);
}

TEST_F(TimePlotTest, SaveJpgFromTheMenuDoesWhatTheSaveToolDoes) {
  jex::test::TempDir dir;
  std::vector<wxString> asked;
  int next = 0;
  // Replaces the file dialog with one that records the title and answers shot0.jpg, then
  // shot1.jpg, so no dialog appears and each save gets its own file; the previous handler is put
  // back after both saves.
  auto previous = jex::modal::SetFileSelectorHandler(
      [&](const wxString& title, const wxString&, const wxString&, const wxString&, const wxString&, int, wxWindow*) {
        asked.push_back(title);
        return wxString(dir.File("shot" + std::to_string(next++) + ".jpg"));
      });
  Choose(&plot_->GetPopupMenu(), pgl_wxTimePlot::ID_SAVE);  // "Save JPG"
  Tool(pgl_wxTimePlot::ID_SAVE);
  jex::modal::SetFileSelectorHandler(previous);

  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Save Screen");
  wxImage menuShot(dir.File("shot0.jpg"), wxBITMAP_TYPE_JPEG);
  wxImage toolShot(dir.File("shot1.jpg"), wxBITMAP_TYPE_JPEG);
  ASSERT_TRUE(menuShot.IsOk());
  ASSERT_TRUE(toolShot.IsOk());
  EXPECT_EQ(menuShot.GetSize(), toolShot.GetSize());
  // The saved picture is the composed one: the canvas's width plus the value axis's width, not the
  // canvas alone.
  EXPECT_EQ(menuShot.GetWidth(), canvas_->GetViewport()->GetWidth() + plot_->GetValueAxis()->GetSize().x);

  // A save that fails says so.
  jex::test::MessageBoxRecorder boxes;
  // An empty name fails without a message box: the single box counted below comes from SaveScreen.
  EXPECT_FALSE(plot_->SaveImage(""));
  auto failing = jex::modal::SetFileSelectorHandler(
      [&](const wxString&, const wxString&, const wxString&, const wxString&, const wxString&, int, wxWindow*) {
        // A folder that does not exist, so writing the JPEG fails.
        return wxString(dir.File("no/such/folder/shot.jpg"));
      });
  EXPECT_FALSE(plot_->SaveScreen());
  // Puts back the handler that was in place before the failing one.
  jex::modal::SetFileSelectorHandler(failing);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Unable to save screenshot");
  EXPECT_EQ(boxes.shown()[0].caption, "Error");
}

TEST_F(TimePlotTest, TheComposedPictureHasTheShownAxes) {
  const wxImage canvasOnly = canvas_->GetScreenshot();
  ASSERT_TRUE(canvasOnly.IsOk());
  const int axisWidth = plot_->GetValueAxis()->GetSize().x;
  wxImage whole = plot_->ComposeImage();
  EXPECT_EQ(whole.GetWidth(), canvasOnly.GetWidth() + axisWidth);
  // The composed picture adds the value axis's width and the time axis's height to the canvas
  // screenshot.
  EXPECT_EQ(whole.GetHeight(), canvasOnly.GetHeight() + plot_->GetTimeAxis()->GetSize().y);
  plot_->GetTimeAxis()->Hide();
  wxImage noTime = plot_->ComposeImage();
  // A hidden time axis adds no rows.
  EXPECT_EQ(noTime.GetHeight(), canvasOnly.GetHeight());
}

TEST_F(TimePlotTest, TypedValueBoundsThatTurnTheViewOverAreRefused) {
  jex::test::MessageBoxRecorder boxes;
  View()->SetRange(0, 10, 5, 10);
  // UpdateAxes copies the view's y range 5..10 into the value axis's bounds.
  plot_->UpdateAxes();
  pgl_wxAxis* axis = plot_->GetValueAxis();
  axisChanges_ = 0;
  axis->SetUpper(10);  // the owner's setters send nothing
  axis->SetLower(5);
  EXPECT_EQ(axisChanges_, 0);

  // 2 lies below the lower bound 5 and 5 equals it; 1e300 is refused too. Each refusal puts the
  // kept bound back into the box in the axis's format and shows one box, three in all.
  for (const char* typed : {"2", "5", "1e300"}) {
    Type(axis->GetUpperBox(), typed);
    EXPECT_DOUBLE_EQ(axis->GetUpper(), 10) << typed;
    EXPECT_EQ(axis->GetUpperBox()->GetTextCtrl()->GetValue(), "10.000") << typed;
  }
  EXPECT_EQ(axisChanges_, 0);
  ExpectView(0, 10, 5, 10);
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[0].caption, "Bound Check Error");
  EXPECT_EQ(boxes.shown()[0].message, "Error:  Upper bound is lower than the lower bound!");

  EXPECT_EQ(plotChanges_, 0) << "a refused bound tells the plot's owner nothing";

  // An accepted bound moves the view and tells the plot's owner.
  Type(axis->GetUpperBox(), "20");
  EXPECT_EQ(axisChanges_, 1);
  ExpectView(0, 10, 5, 20);
  EXPECT_EQ(plotChanges_, 1);
  // -4 lies below the upper bound 20, so it is taken with no further message box.
  Type(axis->GetLowerBox(), "-4");
  ExpectView(0, 10, -4, 20);
  EXPECT_EQ(plotChanges_, 2);
  EXPECT_EQ(boxes.shown().size(), 3u);
}

// A bound being typed stays as typed while the plot tells its axes the view
// again (each move of the pointer over the drawing does, a tool being
// chosen), and is taken at Enter.
TEST_F(TimePlotTest, ABoundBeingTypedStaysWhileThePointerMovesOverTheDrawing) {
  View()->SetRange(0, 10, -1, 1);
  plot_->UpdateAxes();
  Tool(pgl_wxMouseToolBar::ID_BOX_ZOOM);
  wxTextCtrl* text = plot_->GetValueAxis()->GetUpperBox()->GetTextCtrl();
  ASSERT_EQ(text->GetValue(), "1.000");
  frame_->Raise();
  // A real click through the X server gives the field keyboard focus, which PressKey needs to
  // reach it.
  ASSERT_TRUE(jex::test::ClickByHand(text));
  ASSERT_TRUE(PumpUntil([text] { return wxWindow::FindFocus() == text; }));
  int x = 100;
  // A key into the field, then the pointer moved over the drawing until the
  // plot has told its axes the view again.
  const auto typeThenMove = [&](unsigned long keysym) {
    // Waiting for the key's release means the key has been handled before the pointer moves. x
    // grows by 7 each time so every call is a new position over the canvas, and the wait on
    // plotChanges_ proves the plot re-told its axes between keys.
    jex::test::ReleasesSeen releases(text);
    if (!jex::test::PressKey(keysym) || !releases.WaitFor(1)) return false;
    const int before = plotChanges_;
    x += 7;
    return jex::test::MovePointerOver(canvas_, wxPoint(x, 100)) && PumpUntil([&] { return plotChanges_ > before; });
  };
  const struct {
    unsigned long keysym;
    const char* shown;
  } keys[] = {{XK_End, "1.000"},     {XK_BackSpace, "1.00"}, {XK_BackSpace, "1.0"}, {XK_BackSpace, "1."},
              {XK_BackSpace, "1"},   {XK_BackSpace, ""},     {XK_5, "5"}};
  for (const auto& key : keys) {
    ASSERT_TRUE(typeThenMove(key.keysym));
    EXPECT_EQ(text->GetValue(), key.shown);
  }
  // Nothing typed reaches the view before Enter.
  ExpectView(0, 10, -1, 1);
  ASSERT_TRUE(typeThenMove(XK_Return));
  // Enter's effect may land after typeThenMove's own pump, so this waits for the view's top to
  // reach 5.
  EXPECT_TRUE(PumpUntil([&] { return View()->GetBox().max.y == 5.0f; }));
  ExpectView(0, 10, -1, 5);
  EXPECT_DOUBLE_EQ(plot_->GetValueAxis()->GetUpper(), 5.0);
  // The taken value is rewritten in the axis's three-decimal format.
  EXPECT_EQ(text->GetValue(), "5.000");
}

TEST_F(TimePlotTest, ValueAxisTicksAreDrawnWhereTheirValuesFall) {
  pgl_wxAxis* axis = plot_->GetValueAxis();
  const wxColour ink(255, 0, 0), paper(255, 255, 255);
  axis->SetForegroundColour(ink);
  axis->SetBackgroundColour(paper);
  // The axis drawn at (10, 20), 200 x 300, inside a larger picture.
  const int left = 10, top = 20, width = 200, height = 300;
  const int column = left + width - 2;  // inside every tick line, clear of the labels
  struct Range {
    double lower, upper;
  };
  // Ranges starting at zero, symmetric about zero, asymmetric across zero, and one unit wide far
  // from zero.
  for (const Range r : {Range{0, 10}, Range{-400, 400}, Range{-3, 17}, Range{1000, 1001}}) {
    SCOPED_TRACE(testing::Message() << r.lower << " .. " << r.upper);
    axis->SetLower(r.lower);
    axis->SetUpper(r.upper);
    // The bitmap is 40 pixels wider and 60 taller than the axis, so the drawn area sits inside
    // margins at (10, 20).
    wxBitmap bitmap(width + 40, height + 60);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(paper));
      dc.Clear();
      axis->DrawTo(dc, left, top, wxSize(width, height));
    }
    const wxImage image = bitmap.ConvertToImage();
    // Each tick is a 3-pixel line at top + (upper - v) / (upper - lower) x height,
    // spaced for a label's height (4 pixels apart).
    ASSERT_FALSE(axis->GetDrawnLabels().empty());
    const int text = axis->GetDrawnLabels().front().rect.height;
    std::vector<int> expected;
    for (double v : ComputeSpacedTicks(r.lower, r.upper, height, text + 4).values) {
      // For 0..10 over 300 rows, v = 5 gives y = 20 + (10 - 5) / 10 * 300 = 170.
      const int y = top + static_cast<int>((r.upper - v) / (r.upper - r.lower) * height);
      // Ticks whose row rounds outside the axis's rows are not expected.
      if (y >= top && y <= top + height) expected.push_back(y);
    }
    ASSERT_GE(expected.size(), 3u);
    // Strong red with little green marks the red ink, not the white paper.
    auto inked = [&](int y) { return image.GetRed(column, y) > 200 && image.GetGreen(column, y) < 60; };
    // One row of slip either way is allowed for rounding between the axis's drawing and this
    // formula.
    for (int y : expected) EXPECT_TRUE(inked(y) || inked(y - 1) || inked(y + 1)) << "no tick at row " << y;
    // Every row more than 2 pixels from all expected ticks must be free of ink, so no stray tick
    // passes.
    for (int y = top; y < top + height; ++y) {
      const bool nearTick =
          std::any_of(expected.begin(), expected.end(), [y](int e) { return std::abs(y - e) <= 2; });
      if (!nearTick) {
        EXPECT_FALSE(inked(y)) << "a tick at row " << y << " where no value falls";
      }
    }
  }
}

TEST_F(TimePlotTest, ValueAxisTicksAndFormat) {
  pgl_wxAxis* axis = plot_->GetValueAxis();
  axis->SetLower(0);
  axis->SetUpper(1);
  EXPECT_EQ(axis->GetFormat().text, "%0.3f");
  // With count 5, 0..1 gets step 0.125 and eight values, 0 through 0.875: the list stops before
  // the upper end.
  AxisTicks ticks = ComputeAxisTicks(0, 1, 5);
  EXPECT_DOUBLE_EQ(ticks.step, 0.125);
  EXPECT_EQ(ticks.values.size(), 8u);
  ticks = ComputeAxisTicks(-1, 1, 5);
  EXPECT_DOUBLE_EQ(ticks.step, 0.25);
  EXPECT_DOUBLE_EQ(ticks.values.front(), -1);
  // Widening to 0..5000 drops to one decimal, and the upper box takes the same format.
  axis->SetUpper(5000);
  EXPECT_EQ(axis->GetFormat().text, "%0.1f");
  EXPECT_EQ(axis->GetUpperBox()->GetFormat(), "%0.1f");
  axis->SetLabel("Value");
  axis->ShowUnits(false);
  EXPECT_EQ(axis->GetTitleText(), "Value");
  axis->ShowUnits(true);
  EXPECT_EQ(axis->GetTitleText(), "Value  pixels");

  // Bounds no range can hold draw no ticks and never hang.
  wxBitmap bitmap(80, 300);
  wxMemoryDC dc(bitmap);
  // Equal bounds, inverted bounds, a span that overflows, and a span below one ulp; the loop only
  // draws, and the test passes by returning.
  for (auto [lo, hi] :
       {std::pair{1.0, 1.0}, std::pair{5.0, 2.0}, std::pair{-1e308, 1e308}, std::pair{1000.0, 1000.0000000000001}}) {
    axis->SetLower(lo);
    axis->SetUpper(hi);
    axis->DrawTo(dc, 0, 0, bitmap.GetSize());
  }
}

TEST_F(TimePlotTest, PrintingFitsBothPageDimensions) {
  pglGradientLine line;
  line.AddPoint(0, 0);
  line.AddPoint(1, 1);
  canvas_->GetRootGroup()->Add(&line);
  canvas_->AutoScale();
  canvas_->SetClearColor(pglColor(0.9f, 0.9f, 0.2f, 1));  // a picture unlike the white page
  // Any pixel that is not pure white counts as covered by the picture.
  auto covered = [](const wxImage& page, int x, int y) {
    return !(page.GetRed(x, y) == 255 && page.GetGreen(x, y) == 255 && page.GetBlue(x, y) == 255);
  };
  // One wide page and one tall page, so each dimension in turn is the limiting one.
  for (wxSize pageSize : {wxSize(3000, 300), wxSize(300, 3000)}) {
    wxBitmap bitmap(pageSize);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      ASSERT_TRUE(plot_->PrintPage(dc));
    }
    wxImage page = bitmap.ConvertToImage();
    EXPECT_TRUE(covered(page, 5, 5));
    // The bottom-right corner stays white on both pages, so the picture fits inside the page both
    // ways.
    EXPECT_FALSE(covered(page, pageSize.x - 1, pageSize.y - 1)) << pageSize.x;  // nothing runs off
    const bool wide = pageSize.x > pageSize.y;
    // The limiting side is filled: on the wide page the picture reaches the bottom edge, on the
    // tall page the right edge.
    EXPECT_TRUE(wide ? covered(page, 5, pageSize.y - 2) : covered(page, pageSize.x - 2, 5));
  }
}

// A few hours of a band value over 2-second windows: wake bouts high and
// noisy, sleep low, with a threshold between them.
TEST_F(TimePlotTest, PictureOfThreeHoursWithAThresholdLine) {
  // A fixed time zone keeps the time axis text the same on any host.
  jex::test::ScopedTimeZone zone("UTC0");
  ASSERT_TRUE(pglLoadDefaultFont());
  // A fixed seed gives the same picture on every run.
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  // Three hours of 2-second windows: 3 * 3600 / 2 = 5400 points.
  const int windows = 3 * 3600 / 2;
  pglGradientLine band;
  for (int i = 0; i < windows; ++i) {
    const double t = i * 2.0;
    // Each 2400-second cycle is awake for its first 700 seconds, around 38 with spread 6, then
    // asleep around 14 with spread 3.
    const bool awake = std::fmod(t, 2400.0) < 700.0;
    band.AddPoint(t, awake ? 38 + 6 * noise(random) : 14 + 3 * noise(random));
  }
  pglHorizontalBand zone24(20, 30, -1);
  zone24.SetColor(pglColor(1, 0, 0, 0.25f));
  pglMovableConstantLine threshold(pglPoint(0, 26, 2, 0));
  threshold.SetAxis(0);
  threshold.SetLineWidth(2);
  threshold.SetColor(pglColor::Red);
  pglRenderableGroup* root = canvas_->GetRootGroup();
  root->Add(&zone24);
  root->Add(&band);
  root->Add(&threshold);
  plot_->SetYLabel("Value");
  plot_->GetValueAxis()->ShowUnits(false);
  plot_->SetTimeOrigin(cpHighTime(1709280000, 0.0));  // 2024-03-01 08:00 UTC
  plot_->GetToolBar()->SetHandlersColor(pglColor(0, 0, 0, 0.5f));
  canvas_->AutoScale();
  PumpEvents();

  wxImage picture = plot_->ComposeImage();
  ASSERT_TRUE(picture.IsOk());
  // The composed picture goes under the build's screenshots folder, next to a screenshot of the
  // whole frame.
  std::filesystem::path dir = std::filesystem::path(jex::test::BinaryDir()) / "screenshots";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(picture.SaveFile((dir / "pgl_time_plot_composed.png").string(), wxBITMAP_TYPE_PNG));
  EXPECT_FALSE(jex::test::SaveScreenshot(frame_, "pgl_time_plot").empty());

  std::set<unsigned> colours;
  int red = 0;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x) {
      const unsigned char r = picture.GetRed(x, y), g = picture.GetGreen(x, y), b = picture.GetBlue(x, y);
      // Packs red, green and blue into one 24-bit key so distinct colours can be counted.
      colours.insert((r << 16) | (g << 8) | b);
      red += r > 200 && g < 60 && b < 60;
    }
  EXPECT_GT(colours.size(), 4u);
  EXPECT_GT(red, picture.GetWidth());  // the threshold line crosses the picture

  // The value axis's tick labels keep clear of each other and of the bounds,
  // in the picture (the bounds written at its ends) and on screen (their boxes).
  pgl_wxAxis* axis = plot_->GetValueAxis();
  const std::vector<pgl_wxAxis::DrawnLabel> labels = axis->GetDrawnLabels();
  ASSERT_GE(labels.size(), 3u);
  for (size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].value);
    // Every label lies strictly below the upper bound's box and above the lower bound's box.
    EXPECT_GT(labels[i].rect.GetTop(), axis->GetUpperBox()->GetRect().GetBottom());
    EXPECT_LT(labels[i].rect.GetBottom(), axis->GetLowerBox()->GetRect().GetTop());
    if (i > 0) {
      // Labels are listed bottom first: each one lies above the one before it.
      EXPECT_GT(labels[i - 1].rect.GetTop(), labels[i].rect.GetBottom());
    }
    if (i > 1) {
      // Consecutive labels keep one equal value step, so none was skipped out of turn.
      EXPECT_NEAR(labels[i].value - labels[i - 1].value, labels[1].value - labels[0].value, 1e-9);
    }
  }
  // Emptied before the local renderables go out of scope.
  root->Clear();
}

}  // namespace
