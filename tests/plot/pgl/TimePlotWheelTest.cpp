// The time plot on a page that scrolls with the wheel, as the rule editor
// holds it, turned through the X server: only its drawing keeps the wheel
// (its tools'); over its bound fields, its axes and its tool bar the wheel
// scrolls the page and turns no field. On a page shown whole the bound
// field under the pointer takes the wheel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <wx/spinbutt.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglMouseToolBar.h"
#include "plot/pgl/pglTimePlot.h"
#include "plot/widgets/cpHighTimeAxis.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/SpinArrows.h"
#include "support/WheelPage.h"

namespace {

using jex::test::PumpEvents;
using jex::test::PumpUntil;
using jex::test::TurnWheelOver;

class TimePlotWheelTest : public ::testing::Test {
 protected:
  // The plot on a page, with `roomBelow` pixels under it.
  void Build(int roomBelow) {
    page_ = std::make_unique<jex::test::WheelPage>();
    plot_ = new pgl_wxTimePlot(page_->page());
    ASSERT_TRUE(page_->Show(plot_, wxSize(460, 260), roomBelow));
    axis_ = plot_->GetValueAxis();
    // Laid out on the screen: the pointer finds the arrows where they are.
    ASSERT_TRUE(jex::test::PointAtArrow(axis_->GetUpperBox(), 1));
    upper_ = axis_->GetUpper();
    lower_ = axis_->GetLower();
  }
  void ExpectBoundsKept() const {
    EXPECT_EQ(axis_->GetUpper(), upper_);
    EXPECT_EQ(axis_->GetLower(), lower_);
  }

  std::unique_ptr<jex::test::WheelPage> page_;
  pgl_wxTimePlot* plot_ = nullptr;
  pgl_wxAxis* axis_ = nullptr;
  double upper_ = 0.0, lower_ = 0.0;
};

TEST_F(TimePlotWheelTest, OnAPageThatScrollsOnlyItsDrawingKeepsTheWheel) {
  ASSERT_NO_FATAL_FAILURE(Build(900));
  wxScrolledWindow* page = page_->page();
  ASSERT_GT(page->GetVirtualSize().y, page->GetClientSize().y);
  struct Row {
    const char* name;
    std::function<wxWindow*()> window;
  };
  const Row rows[] = {
      {"the upper bound's arrows", [this] { return axis_->GetUpperBox()->GetSpinButton(); }},
      {"the lower bound's arrows", [this] { return axis_->GetLowerBox()->GetSpinButton(); }},
      {"the upper bound's number", [this] { return axis_->GetUpperBox()->GetTextCtrl(); }},
      {"the value axis", [this] { return axis_; }},
      {"the time axis", [this] { return plot_->GetTimeAxis(); }},
      {"the tool bar", [this] { return plot_->GetToolBar(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wxWindow* window = row.window();
    // A notch down from the top, and one up from a step below it.
    for (const int way : {1, -1}) {
      page->Scroll(-1, way > 0 ? 0 : 1);
      PumpEvents();
      const int from = page_->ViewTop();
      const wxSize size = window->GetClientSize();
      const wxPoint middle(size.x / 2, size.y / 2);
      // Seen there first: the page just scrolled may not yet lie where it was put.
      ASSERT_TRUE(jex::test::BringPointerOver(window, middle));
      ASSERT_TRUE(TurnWheelOver(window, middle, way));
      EXPECT_TRUE(PumpUntil([&] { return page_->ViewTop() != from; }, 5000)) << "the page stayed, way " << way;
      ExpectBoundsKept();
    }
  }

  // The drawing's turns are its tools'; the page stays under it.
  page->Scroll(-1, 0);
  PumpEvents();
  const int drawingTurns = jex::test::WheelPage::TurnsSeenBy(plot_->GetCanvas(), wxPoint(20, 20), 3);
  EXPECT_GE(drawingTurns, 3) << "the drawing got " << drawingTurns << " of 3";
  EXPECT_EQ(page_->ViewTop(), 0) << "the page scrolled under the drawing";
  ExpectBoundsKept();
}

TEST_F(TimePlotWheelTest, OnAPageShownWholeTheBoundUnderThePointerTakesTheWheel) {
  ASSERT_NO_FATAL_FAILURE(Build(0));
  ASSERT_LE(page_->page()->GetVirtualSize().y, page_->page()->GetClientSize().y);
  wxFloatSpinCtrl* upper = axis_->GetUpperBox();
  ASSERT_TRUE(TurnWheelOver(upper->GetSpinButton(), jex::test::ArrowPoint(upper, 1), -1));
  EXPECT_TRUE(PumpUntil([&] { return axis_->GetUpper() != upper_; }, 5000));
  EXPECT_DOUBLE_EQ(axis_->GetUpper(), upper_ + 1.0) << "a notch up is one step up";
  EXPECT_EQ(axis_->GetLower(), lower_);
}

}  // namespace
