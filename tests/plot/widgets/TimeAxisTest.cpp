// The time display and the time axis as panels: settings reach both ends of
// the axis, and right clicks open the right menu.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/stattext.h>

#include "plot/widgets/cpHighTimeAxis.h"
#include "support/ScopedTimeZone.h"
#include "support/WidgetTest.h"

namespace {

class PopupRecorder {
 public:
  PopupRecorder() {
    previous_ = wxRightClickMenuHandler::SetPopupHandler([this](wxWindow* window, wxMenu* menu, const wxPoint&) {
      shown.push_back({window, menu});
    });
  }
  ~PopupRecorder() { wxRightClickMenuHandler::SetPopupHandler(previous_); }
  struct Shown {
    wxWindow* window;
    wxMenu* menu;
  };
  std::vector<Shown> shown;

 private:
  wxRightClickMenuHandler::PopupHandler previous_;
};

class TimeAxisTest : public jex::test::WidgetTest {
 protected:
  // A right click on `window` as the toolkit delivers it.
  static void RightClick(wxWindow* window) {
    for (wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP}) {
      wxMouseEvent e(type);
      e.SetPosition(wxPoint(2, 2));
      Send(window, e);
    }
  }
  static void Command(wxWindow* window, int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    Send(window, e);
  }
  jex::test::ScopedTimeZone zone_{"UTC0"};
};

TEST_F(TimeAxisTest, SettingsReachBothDisplays) {
  auto* axis = new wx_cpHighTimeAxis(panel_, cpHighTime(100, 0.0), cpHighTime(190, 0.0));
  wx_cpHighTimeDisplay* left = axis->GetLeftDisplay();
  wx_cpHighTimeDisplay* right = axis->GetRightDisplay();
  EXPECT_EQ(left->GetMode(), kTimeModeDays);
  EXPECT_TRUE(axis->GetPopupMenu()->IsChecked(9));

  axis->SetReference(cpHighTime(100, 0.0));
  EXPECT_EQ(left->GetText(), "00:00:00:00.000");
  EXPECT_EQ(right->GetText(), "00:00:01:30.000");
  EXPECT_EQ(right->GetLabelWindowForTesting()->GetLabel(), "00:00:01:30.000");

  Command(axis, 6);  // "Seconds"
  EXPECT_EQ(left->GetMode(), kTimeModeSeconds);
  EXPECT_EQ(right->GetText(), "90.000");
  EXPECT_TRUE(axis->GetPopupMenu()->IsChecked(6));
  EXPECT_TRUE(right->GetPopupMenu()->IsChecked(6));

  Command(axis, 20);  // zone -5
  EXPECT_EQ(left->GetTimeZone(), -5);
  EXPECT_EQ(right->GetTimeZone(), -5);
  EXPECT_TRUE(right->GetPopupMenu()->IsChecked(20));
  Command(axis, 38);  // hours 13: no such zone
  axis->SetTimeZone(-13);
  EXPECT_EQ(right->GetTimeZone(), -5);
  EXPECT_EQ(left->GetMode(), kTimeModeSeconds);  // a zone does not change the mode

  axis->SetDaylightSaving(true);
  EXPECT_TRUE(left->GetDaylightSaving());
  EXPECT_TRUE(right->GetPopupMenu()->IsChecked(10));
  axis->SetMode(kTimeModeZone);
  TimeTextSettings expected;
  expected.mode = kTimeModeZone;
  expected.zoneHours = -5;
  expected.daylightSaving = true;
  EXPECT_EQ(right->GetText(), FormatTimeText(cpHighTime(190, 0.0), expected));
  axis->SetMode(42);
  EXPECT_EQ(left->GetMode(), kTimeModeZone);
}

TEST_F(TimeAxisTest, ARightClickOnADisplayInsideTheAxisOpensTheAxisMenu) {
  PopupRecorder popups;
  auto* axis = new wx_cpHighTimeAxis(panel_, cpHighTime(0, 0.0), cpHighTime(10, 0.0));
  RightClick(axis->GetLeftDisplay()->GetLabelWindowForTesting());
  RightClick(axis->GetRightDisplay());
  RightClick(axis->GetMiddlePanel());
  ASSERT_EQ(popups.shown.size(), 3u);
  for (const auto& shown : popups.shown) {
    EXPECT_EQ(shown.window, axis);
    EXPECT_EQ(shown.menu, axis->GetPopupMenu());
  }

  // A display of its own opens its own menu, once per press and release.
  auto* display = new wx_cpHighTimeDisplay(panel_, cpHighTime(0, 0.0));
  RightClick(display->GetLabelWindowForTesting());
  wxMouseEvent upAgain(wxEVT_RIGHT_UP);
  Send(display, upAgain);  // a release without a press opens nothing
  ASSERT_EQ(popups.shown.size(), 4u);
  EXPECT_EQ(popups.shown.back().window, display);
  EXPECT_EQ(popups.shown.back().menu, display->GetPopupMenu());
}

TEST_F(TimeAxisTest, DisplayMenuCommands) {
  auto* display = new wx_cpHighTimeDisplay(panel_, cpHighTime(7200, 0.0));
  display->SetTimeZone(2);
  Command(display, 4);  // "Time Zone": the zone mode with the zone as it stands
  EXPECT_EQ(display->GetMode(), kTimeModeZone);
  EXPECT_EQ(display->GetTimeZone(), 2);
  display->GetPopupMenu()->Check(10, !display->GetDaylightSaving());
  bool before = display->GetDaylightSaving();
  Command(display, 10);  // "DST" follows its item
  EXPECT_NE(display->GetDaylightSaving(), before);
  Command(display, 25);  // zone 0
  EXPECT_EQ(display->GetTimeZone(), 0);
  EXPECT_EQ(display->GetMode(), kTimeModeZone);
  Command(display, 1);
  EXPECT_EQ(display->GetText(), "7200.000");
  Command(display, 11);  // ids without a meaning change nothing
  EXPECT_EQ(display->GetMode(), kTimeModeStamp);
}

}  // namespace
