// The zoom tool the tool bar shows pressed is the tool the three plots use,
// as a hand meets it through the X server: after a start, after "Auto
// Scale" (from the bar or from a plot's menu) and after a tool picked from a
// plot's own menu, a drag on any plot does what the tool shown does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#include <wx/toolbar.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "devices/EmulatedPods.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/PlotterWindow.h"
#include "plot/plot2d/ZoomGeometry.h"
#include "support/GuiTest.h"
#include "support/TestPaths.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using jex::test::PumpEvents;
using jex::test::PumpUntil;

// What a drag did to a plot's view: its extents as parts of what they were,
// and whether it moved.
struct ViewChange {
  double width = 1.0;
  double height = 1.0;
  bool moved = false;
};

// What each tool does with the drag DragOn makes: from a quarter to three
// quarters of the width, and from 30 % to 70 % of the height.
struct ToolEffect {
  int tool;
  ViewChange change;
};
constexpr ToolEffect kEffects[] = {
    {kZoomNone, {1.0, 1.0, false}}, {kZoomX, {0.5, 1.0, true}},     {kZoomY, {1.0, 0.4, true}},
    {kZoomBox, {0.5, 0.4, true}},   {kZoomIn, {0.5, 0.5, true}},    {kZoomOut, {2.0, 2.0, true}},
    {kZoomOutX, {2.0, 1.0, true}},  {kZoomOutY, {1.0, 2.0, true}},  {kZoomPan, {1.0, 1.0, true}},
};

ViewChange EffectOf(int tool) {
  for (const ToolEffect& effect : kEffects)
    if (effect.tool == tool) return effect.change;
  ADD_FAILURE() << "no effect for tool " << tool;
  return {};
}

class PlotZoomToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    ASSERT_TRUE(jex::test::ShowOnScreen(frame_));
    PumpEvents();
  }
  void TearDown() override {
    if (frame_) {
      if (WaitForCourse(frame_) && frame_->GetEngine().IsRunning()) EndAndWait(frame_);
      frame_->Destroy();
    }
    PumpEvents();
  }
  const FrameWindows& W() const { return frame_->GetWindows(); }

  // An experiment on an emulated 5730, with its "Data Plot" page in front
  // and every plot holding a trace.
  void Start() {
    std::string error;
    ExperimentSetup setup;
    setup.acquisition = OpenAcquisitionUnit(mouse_.serial, 400, &error);
    ASSERT_TRUE(setup.acquisition) << error;
    setup.filePath = dir_.File("run.edf");
    setup.epochLength = 10.0;
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ASSERT_TRUE(ClickTab(W().notebook->GetNotebook(), 0));
    FramePlotObjects& plots = frame_->GetPlotObjects();
    ASSERT_TRUE(PumpUntil([&] {
      for (const ComplexPlottableLine& line : plots.epochLines)
        if (line.GetCount() < 200) return false;
      return true;
    }));
  }

  // The zoom tools the bar shows pressed, as the toolkit draws them.
  std::vector<int> PressedTools() const {
    std::vector<int> pressed;
    wxToolBar* bar = W().toolBar;
    for (size_t pos = 0; pos < bar->GetToolsCount(); ++pos) {
      const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(pos));
      if (tool && IsZoomTool(tool->GetId()) && jex::test::ToolShownPressed(bar, tool->GetId()))
        pressed.push_back(tool->GetId());
    }
    return pressed;
  }

  // A drag with the left button over the plot's area, in steps.
  static ViewChange DragOn(DefaultPlotter* plot) {
    PlotterWindow* area = plot->GetPlotterWindow();
    const wxSize size = area->GetClientSize();
    const auto at = [&](double x, double y) { return wxPoint(int(size.x * x), int(size.y * y)); };
    const plot_viewport_t before = plot->GetViewport();
    MouseZoomController& zoom = plot->GetZoomController();
    EXPECT_TRUE(jex::test::MovePointerOver(area, at(0.25, 0.3)));
    EXPECT_TRUE(jex::test::PressPointerButton(1, true));
    // The user moves on once the plot took the press, and the release.
    EXPECT_TRUE(PumpUntil([&] { return zoom.IsDragging(); }));
    for (int step = 1; step <= 4; ++step)
      EXPECT_TRUE(jex::test::MovePointerOver(area, at(0.25 + 0.125 * step, 0.3 + 0.1 * step)));
    EXPECT_TRUE(jex::test::PressPointerButton(1, false));
    EXPECT_TRUE(PumpUntil([&] { return !zoom.IsDragging(); }));
    const plot_viewport_t after = plot->GetViewport();
    return {after.width / before.width, after.height / before.height,
            after.left != before.left || after.top != before.top};
  }

  // A drag on each plot does what `tool` does.
  void ExpectDragsDo(int tool) {
    const ViewChange expected = EffectOf(tool);
    for (size_t channel = 0; channel < W().plots.size(); ++channel) {
      SCOPED_TRACE("a drag on plot " + std::to_string(channel));
      const ViewChange change = DragOn(W().plots[channel]);
      EXPECT_NEAR(change.width, expected.width, 0.03 * expected.width);
      EXPECT_NEAR(change.height, expected.height, 0.03 * expected.height);
      EXPECT_EQ(change.moved, expected.moved);
    }
  }

  // Opens the plot's menu with a right click over its area and picks the
  // item along `path`.
  static void PickFromMenu(DefaultPlotter* plot, std::vector<wxString> path) {
    jex::test::PopupMenuPick pick(std::move(path));
    PlotterWindow* area = plot->GetPlotterWindow();
    EXPECT_TRUE(jex::test::ClickOver(area, wxPoint(area->GetClientSize().x / 2, area->GetClientSize().y / 2), 3));
    EXPECT_TRUE(PumpUntil([&] { return pick.Done(); }));
    PumpEvents();
  }

  jex::test::TempDir dir_;
  EmulatedPodOnUsb mouse_{PodKind::k5730};
  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(PlotZoomToolTest, AfterAStartADragZoomsWithTheToolShownPressed) {
  Start();
  ASSERT_EQ(PressedTools(), std::vector<int>{kZoomX});
  EXPECT_EQ(W().toolBar->FindById(kZoomX)->GetLabel(), "Zoom In X");
  ExpectDragsDo(kZoomX);
}

// A click on a zoom tool makes it the plots' tool; a click on the one
// pressed keeps it pressed and in use.
TEST_F(PlotZoomToolTest, AClickOnAZoomToolMakesItTheToolShownAndUsed) {
  Start();
  for (int tool : {kZoomY, kZoomY, kZoomOutX, kZoomBox, kZoomBox}) {
    SCOPED_TRACE("a click on tool " + std::to_string(tool));
    ASSERT_TRUE(jex::test::ClickTool(W().toolBar, tool));
    // The drags' events come after the click's: the bar is read once the
    // click is surely handled.
    ExpectDragsDo(tool);
    EXPECT_EQ(PressedTools(), std::vector<int>{tool});
  }
}

TEST_F(PlotZoomToolTest, AfterAutoScaleADragZoomsWithTheToolShownPressed) {
  Start();
  const struct {
    const char* how;
    int tool;
    bool fromMenu;
  } rows[] = {{"from the bar", kZoomBox, false}, {"from a plot's menu", kZoomBox, true},
              {"from a plot's menu", kZoomX, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("\"Auto Scale\" ") + row.how + " with tool " + std::to_string(row.tool));
    ASSERT_TRUE(jex::test::ClickTool(W().toolBar, row.tool));
    // Zoomed, so that the scaling shows in every plot.
    ExpectDragsDo(row.tool);
    std::vector<plot_viewport_t> zoomed;
    for (DefaultPlotter* plot : W().plots) zoomed.push_back(plot->GetViewport());
    if (row.fromMenu)
      PickFromMenu(W().plots[1], {"Auto Scale", "Auto Scale"});
    else
      ASSERT_TRUE(jex::test::ClickTool(W().toolBar, kAutoScale));
    // Every plot scaled, once a loaded machine has delivered the click.
    EXPECT_TRUE(PumpUntil([&] {
      for (size_t channel = 0; channel < W().plots.size(); ++channel)
        if (W().plots[channel]->GetViewport().width == zoomed[channel].width) return false;
      return true;
    }));
    ExpectDragsDo(row.tool);
    EXPECT_EQ(PressedTools(), std::vector<int>{row.tool});
  }
}

// The bar shows the tool picked when it has it, and none pressed when it
// lacks it ("No Zooming", "Zoom In", "Zoom Out"); a click on a bar's tool
// then makes that the tool again.
TEST_F(PlotZoomToolTest, AToolPickedFromAPlotsMenuIsTheToolOfAllThreePlotsAndOfTheBar) {
  Start();
  const struct {
    const char* item;
    int tool;
  } rows[] = {{"Box", kZoomBox},          {"Zoom In", kZoomIn},   {"Zoom Out Y", kZoomOutY},
              {"No Zooming", kZoomNone},  {"Zoom Y", kZoomY},     {"Zoom Out", kZoomOut},
              {"Pan Tool", kZoomPan}};
  size_t from = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.item + "\" from the menu of plot " + std::to_string(from));
    PickFromMenu(W().plots[from], {"Zoom Tools", row.item});
    from = (from + 1) % W().plots.size();
    ExpectDragsDo(row.tool);
    const bool onTheBar = W().toolBar->FindById(row.tool) != nullptr;
    EXPECT_EQ(PressedTools(), onTheBar ? std::vector<int>{row.tool} : std::vector<int>{});
  }
  PickFromMenu(W().plots[2], {"Zoom Tools", "Zoom In"});
  ASSERT_TRUE(jex::test::ClickTool(W().toolBar, kZoomOutX));
  ExpectDragsDo(kZoomOutX);
  EXPECT_EQ(PressedTools(), std::vector<int>{kZoomOutX});
}

// The plots' page out of its tab, in a window of its own: a tool picked from
// a plot's menu still reaches the main window's bar and all three plots.
TEST_F(PlotZoomToolTest, APageOutOfItsTabKeepsThePlotsAndTheBarAlike) {
  Start();
  auto* panel = dynamic_cast<pwxAuiPopoutPanel*>(W().dataPlotPage->GetParent());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(jex::test::ClickTool(panel->GetToolBar(), pwxAuiPopoutPanel::ID_POP_OUT));
  ASSERT_TRUE(PumpUntil([&] { return panel->GetFloatingFrame() && panel->GetFloatingFrame()->IsShownOnScreen(); }));
  PumpEvents();
  PickFromMenu(W().plots[1], {"Zoom Tools", "Zoom Y"});
  ExpectDragsDo(kZoomY);
  EXPECT_EQ(PressedTools(), std::vector<int>{kZoomY});
}

}  // namespace
