// Tab and Shift+Tab through the X server in the main window: its top (the
// pages' tabs, the mode, the sub-pages' tabs, then a page's controls).
#include <gtest/gtest.h>

#include <string>
#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "scoring/gui/SchedulePanel.h"
#include "support/FocusKeys.h"
#include "support/GuiTest.h"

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

}  // namespace
