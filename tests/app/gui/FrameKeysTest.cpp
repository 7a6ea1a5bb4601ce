// Tab and Shift+Tab through the X server in the main window: its top (the
// pages' tabs, the mode, the sub-pages' tabs, then a page's controls), and
// the "Data Plot" page, which Tab reads plot by plot, each plot's vertical
// bounds (upper, lower) before its time bounds, stopping only at fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/PlotAxisLabel.h"
#include "plot/plot2d/PlotterWindow.h"
#include "scoring/gui/SchedulePanel.h"
#include "support/FocusKeys.h"
#include "support/GuiTest.h"

#include <X11/keysym.h>

namespace {

using jex::test::PumpEvents;

// The strip of tabs that shows the notebook's selected page.
wxWindow* TabsOf(wxAuiNotebook* book) {
  wxAuiTabCtrl* tabs = nullptr;
  int index = -1;
  if (book->GetSelection() == wxNOT_FOUND || !book->FindTab(book->GetPage(book->GetSelection()), &tabs, &index))
    return nullptr;
  return tabs;
}

// A plot's bound field: the vertical axis's or the time axis's, upper or lower.
wxWindow* Bound(const DefaultPlotter* plot, bool vertical, bool upper) {
  const PlotAxisLabel* axis = vertical ? plot->GetYAxis() : plot->GetXAxis();
  return axis->FindWindow(upper ? PlotAxisLabel::ID_UPPER_BOUND : PlotAxisLabel::ID_LOWER_BOUND);
}

class FrameKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    PumpEvents();
  }
  const FrameWindows& W() const { return frame_->GetWindows(); }
  // Shows the page (and sub-page) and gives back the strip of the pages' tabs.
  wxWindow* ShowPage(int page, int subPage = -1) {
    W().notebook->GetNotebook()->SetSelection(static_cast<size_t>(page));
    if (subPage >= 0) W().controlNotebook->SetSelection(static_cast<size_t>(subPage));
    frame_->Raise();
    PumpEvents();
    return TabsOf(W().notebook->GetNotebook());
  }
  // The mode's button that is on: the mode's one stop.
  wxWindow* ModeShown() const {
    for (const RadioEntry& entry : W().modeSelector->GetEntries())
      if (entry.button->GetValue()) return entry.button;
    return nullptr;
  }

  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(FrameKeysTest, TheTopGoesTabsModeSubPagesThenThePage) {
  wxWindow* pages = ShowPage(2, 2);  // "Deprivation Rules"
  wxWindow* subPages = TabsOf(W().controlNotebook);
  wxWindow* mode = ModeShown();
  ASSERT_NE(mode, nullptr);
  jex::test::ExpectTabSteps({
      {"the pages' tabs, Tab", pages, false, mode},
      {"the mode, Tab", mode, false, subPages},
      {"the sub-pages' tabs, Tab, into the page", subPages, false, W().wakeOffSpin},
      {"the page's first field, Shift+Tab", W().wakeOffSpin, true, subPages},
      {"the sub-pages' tabs, Shift+Tab", subPages, true, mode},
      {"the mode, Shift+Tab", mode, true, pages},
  });

  // The PC Schedule's grid is left for the tabs above it and its buttons.
  ShowPage(2, 1);
  wxGrid* grid = W().schedulePanel->GetGrid();
  jex::test::ExpectTabSteps({
      {"the sub-pages' tabs, Tab, into the grid", subPages, false, grid},
      {"the grid, Shift+Tab", grid, true, subPages},
      {"the grid, Tab", grid, false, W().schedulePanel->FindWindow(SchedulePanel::ID_ADD)},
  });
}

TEST_F(FrameKeysTest, DataPlotGoesPlotByPlotVerticalBoundsFirst) {
  wxWindow* pages = ShowPage(0);
  const auto& plots = W().plots;
  const auto y = [&plots](size_t plot, bool upper) { return Bound(plots[plot], true, upper); };
  const auto x = [&plots](bool upper) { return Bound(plots[2], false, upper); };
  jex::test::ExpectTabSteps({
      {"the pages' tabs, Tab, past the read-outs", pages, false, y(0, true)},
      {"EEG1's upper bound, Shift+Tab", y(0, true), true, pages},
      {"EEG1's upper bound, Tab", y(0, true), false, y(0, false)},
      {"EEG1's lower bound, Shift+Tab", y(0, false), true, y(0, true)},
      {"EEG1's lower bound, Tab, past the drawing", y(0, false), false, y(1, true)},
      {"EEG2's upper bound, Shift+Tab", y(1, true), true, y(0, false)},
      {"EMG's lower bound, Tab, to the time below", y(2, false), false, x(false)},
      {"the time's lower bound, Shift+Tab", x(false), true, y(2, false)},
      {"the time's lower bound, Tab", x(false), false, x(true)},
      {"the time's upper bound, Tab, past the corner, round to the tabs", x(true), false, pages},
      {"the pages' tabs, Shift+Tab, round to the time's upper bound", pages, true, x(true)},
  });
}

// Enter in a bound hands the focus to the plot's drawing, which is no stop:
// the keys go on from there to the drawing's neighbours, not past them.
TEST_F(FrameKeysTest, AfterABoundIsEnteredTheKeysGoOnFromTheDrawing) {
  ShowPage(0);
  const auto& plots = W().plots;
  struct Row {
    const char* name;
    size_t plot;
    bool backward;
    wxWindow* to;
  };
  const Row rows[] = {
      {"EEG1, Tab", 0, false, Bound(plots[1], true, true)},
      {"EEG1, Shift+Tab", 0, true, Bound(plots[0], true, false)},
      {"EMG, Tab, to the time below", 2, false, Bound(plots[2], false, false)},
      {"EMG, Shift+Tab", 2, true, Bound(plots[2], true, false)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wxWindow* drawing = plots[row.plot]->GetPlotterWindow();
    ASSERT_TRUE(jex::test::FocusOn(Bound(plots[row.plot], true, true)));
    ASSERT_TRUE(jex::test::PressKey(XK_Return));
    ASSERT_TRUE(jex::test::PumpUntil([drawing] { return wxWindow::FindFocus() == drawing; }));
    wxWindow* reached = jex::test::FocusAfterTab(drawing, row.backward);
    EXPECT_EQ(reached, row.to) << "reached " << jex::test::Describe(reached) << ", not " << jex::test::Describe(row.to);
  }
}

// Every stop on the page shows the focus: the read-outs, the plots'
// drawings and the corner by the time axis take none.
TEST_F(FrameKeysTest, DataPlotStopsOnlyWhereTheFocusShows) {
  wxWindow* pages = ShowPage(0);
  const std::vector<wxWindow*> stops = jex::test::TabRound(pages);
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.back(), pages) << "the round ended at " << jex::test::Describe(stops.back());
  for (wxWindow* stop : stops) EXPECT_FALSE(jex::test::IsBareContainer(stop)) << jex::test::Describe(stop);
  // The page's fields: two bounds for each plot, two for the time.
  EXPECT_EQ(stops.size(), 2 * W().plots.size() + 2 + 1);
}

}  // namespace
