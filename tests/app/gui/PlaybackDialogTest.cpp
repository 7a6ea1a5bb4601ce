// The playback dialog over emulated units: the video switch, the 5790 it
// hands over, the pods it refuses, and the wheel over the 5790's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/gui/DialogTestSupport.h"
#include "app/gui/PlaybackDialog.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/PageWheel.h"
#include "devices/EmulatedPods.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "support/FocusKeys.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/SpinTyping.h"
#include "support/ToolkitWarnings.h"
#include "support/Wait.h"
#include "units/gui/RotavexHourBitmapButton.h"
#include "units/gui/RotavexSetDayPanel.h"
#include "units/gui/RotavexSettingsPanel.h"

#include <X11/keysym.h>

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using jex::test::PumpEvents;
using jex::test::PumpUntil;

// The controls shown inside `window`, in the order they were made.
void CollectControls(wxWindow* window, std::vector<wxWindow*>* controls) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShown()) continue;
    if (dynamic_cast<wxControl*>(child) && !dynamic_cast<wxStaticBox*>(child)) controls->push_back(child);
    CollectControls(child, controls);
  }
}

// What the controls inside `window` are set to, as text.
std::string ControlValues(const wxWindow* window) {
  std::string text;
  for (const wxWindow* child : window->GetChildren()) {
    const std::string name = " " + child->GetName().ToStdString() + " ";
    if (const auto* spin = dynamic_cast<const wxSpinCtrl*>(child))
      text += name + std::to_string(spin->GetValue());
    else if (const auto* slider = dynamic_cast<const wxSlider*>(child))
      text += name + std::to_string(slider->GetValue());
    else if (const auto* combo = dynamic_cast<const wxComboBox*>(child))
      text += name + std::to_string(combo->GetSelection());
    else if (const auto* radio = dynamic_cast<const wxRadioButton*>(child))
      text += name + (radio->GetValue() ? "on" : "off");
    text += ControlValues(child);
  }
  return text;
}

class PlaybackDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = new PlaybackDialog(nullptr);
    dialog_->GetPodPanelForTesting()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    dialog_->GetPodPanelForTesting()->identifier.retries = 1;
    dialog_->Move(0, 0);
    ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
    jex::test::PumpEvents();
  }
  void TearDown() override {
    if (dialog_) dialog_->Destroy();
    jex::test::PumpEvents();
  }

  void Pick(const EmulatedPodOnUsb& pod) {
    FTDI_USB_ConnectionList* list = dialog_->GetPodPanelForTesting()->GetList();
    list->RefreshList("*");
    PickLine(list, pod.ListLine());
  }
  wxString PanelLabel() { return dialog_->GetPodPanelForTesting()->GetConnectionLabelForTesting()->GetLabel(); }

  PlaybackDialog* dialog_ = nullptr;
};

TEST_F(PlaybackDialogTest, UseVideoEnablesTheVideoFileAndKeepsItsText) {
  EXPECT_EQ(dialog_->GetTitle(), "Load Playback Files");
  EXPECT_EQ(dialog_->GetName(), "PlaybackDialog");
  EXPECT_EQ(dialog_->GetDataFileName(), "");
  EXPECT_EQ(dialog_->GetVideoFileName(), "");
  EXPECT_FALSE(dialog_->UseVideo());
  EXPECT_FALSE(dialog_->GetVideoFileCtrlForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetDevice(), nullptr);

  dialog_->GetVideoFileCtrlForTesting()->SetValue("/data/run.avi");
  SetChecked(dialog_->GetUseVideoBoxForTesting(), true);
  EXPECT_TRUE(dialog_->UseVideo());
  EXPECT_TRUE(dialog_->GetVideoFileCtrlForTesting()->IsEnabled());
  SetChecked(dialog_->GetUseVideoBoxForTesting(), false);
  EXPECT_FALSE(dialog_->GetVideoFileCtrlForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetVideoFileName(), "/data/run.avi");

  // The paths last from one showing to the next.
  dialog_->GetDataFileCtrlForTesting()->SetValue("/data/run.edf");
  Click(OwnChild(dialog_, wxID_CANCEL));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  EXPECT_EQ(dialog_->GetDataFileName(), "/data/run.edf");
  EXPECT_EQ(dialog_->GetVideoFileName(), "/data/run.avi");
}

TEST_F(PlaybackDialogTest, ADeprivationUnitIsIdentifiedAndHandedOver) {
  // As it opens: every control whole, the paths' fields wide enough for a
  // typical path.
  ExpectScreenshot(dialog_, "playback_dialog_opened");
  const wxString path = "/home/researcher/Documents/JEX/mouse23_2024-03-01__08-00-00.edf";
  for (wxFileTextCtrl* field : {dialog_->GetDataFileCtrlForTesting(), dialog_->GetVideoFileCtrlForTesting()}) {
    wxTextCtrl* text = field->GetTextCtrl();
    EXPECT_GE(text->GetSize().x, text->GetSizeFromTextSize(text->GetTextExtent(path).x).x);
  }
  wxWindow* refresh = dialog_->GetPodPanelForTesting()->GetRefreshButton();
  EXPECT_GE(refresh->GetSize().y, refresh->GetBestSize().y) << "Refresh is cut";

  EmulatedPodOnUsb unit(PodKind::k5790);
  Pick(unit);
  ASSERT_NE(dialog_->GetDevice(), nullptr);
  EXPECT_EQ(unit.usb->GetLineSettings().baudRate, 19200);
  ExpectScreenshot(dialog_, "playback_dialog");

  Click(OwnChild(dialog_, wxID_OK));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
  PodDevicePtr<Rotavex> taken = dialog_->ReleaseDevice();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(dialog_->GetDevice(), nullptr);
  EXPECT_EQ(PanelLabel(), "Connected to:  None");
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));  // as the next playback opens it
  jex::test::PumpEvents();
  ExpectScreenshot(dialog_, "playback_dialog_handed_over");
  EXPECT_GE(refresh->GetSize().y, refresh->GetBestSize().y) << "Refresh is cut";
  EXPECT_EQ(taken->SetMotorSpeed(60), kPodOk);
  EXPECT_EQ(unit.deprivation->GetMotor().speed, 60);
  dialog_->Destroy();
  dialog_ = nullptr;
  jex::test::PumpEvents();
  EXPECT_TRUE(unit.usb->IsOpen());  // the caller's now
}

// Tab and Shift+Tab through the X server go as the dialog reads: the files,
// the unit's list and the unit's settings, then OK and Cancel.
TEST_F(PlaybackDialogTest, TabGoesThroughTheDialogInReadingOrderItsButtonsLast) {
  PodSelectUSBPanel* pods = dialog_->GetPodPanelForTesting();
  wxWindow* useVideo = dialog_->GetUseVideoBoxForTesting();
  wxWindow* list = pods->GetList();
  wxWindow* ok = OwnChild(dialog_, wxID_OK);
  wxWindow* cancel = OwnChild(dialog_, wxID_CANCEL);
  jex::test::ExpectTabSteps({
      {"Use Video, Tab, past the video file held", useVideo, false, list},
      {"the units, Shift+Tab", list, true, useVideo},
      {"Refresh, Tab", pods->GetRefreshButton(), false, ok},
      {"OK, Shift+Tab", ok, true, pods->GetRefreshButton()},
      {"OK, Tab", ok, false, cancel},
      {"Cancel, Tab, round to the data file", cancel, false, dialog_->GetDataFileCtrlForTesting()->GetTextCtrl()},
  });

  EmulatedPodOnUsb unit(PodKind::k5790);
  Pick(unit);
  wxWindow* settings = pods->GetDevicePanelForTesting();
  ASSERT_NE(settings, nullptr);
  jex::test::ExpectTabSteps({{"Use Video, Tab, to the unit's Disconnect", useVideo, false, pods->GetDisconnectButton()}});
  ASSERT_TRUE(jex::test::FocusOn(ok));
  wxWindow* reached = jex::test::FocusAfterTab(ok, true);
  EXPECT_TRUE(reached && settings->IsDescendant(reached))
      << "OK, Shift+Tab reached " << jex::test::Describe(reached) << ", not the unit's settings";
}

TEST_F(PlaybackDialogTest, AnyOtherPodIsRefusedAndClosed) {
  EmulatedPodOnUsb acquisition(PodKind::k5730);
  EmulatedPodOnUsb other(PodKind::kGeneric, 5);
  struct Case {
    const char* what;
    const EmulatedPodOnUsb* pod;
    bool answers;
    const char* message;
  };
  const Case cases[] = {
      // The 5730 does not hear the 19,200-baud probe.
      {"a 5730", &acquisition, false, "Null Pod"},
      {"another pod", &other, true,
       "The pod chosen is a Generic Pod (type 5), not a 5790 deprivation unit: playback drives only a 5790."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog_->GetPodPanelForTesting()->identifier.replyTimeoutMs = c.answers ? jex::test::kReplyWaitMs : 150;
    jex::test::MessageBoxRecorder boxes;
    Pick(*c.pod);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, c.message);
    EXPECT_EQ(dialog_->GetDevice(), nullptr);
    EXPECT_EQ(dialog_->GetPodPanelForTesting()->GetDevice(), nullptr);
    EXPECT_EQ(PanelLabel(), "Connected to:  None");
    EXPECT_FALSE(c.pod->usb->IsOpen());
  }
  EXPECT_EQ(dialog_->ReleaseDevice(), nullptr);
}

TEST_F(PlaybackDialogTest, TheWheelScrollsTheUnitsSettingsAndTurnsNoneOfThem) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  Pick(unit);
  auto* panel = dynamic_cast<RotavexSettingsPanel*>(dialog_->GetPodPanelForTesting()->GetDevicePanelForTesting());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->GetMotorButtonForTesting()->IsEnabled()) << "the unit was not read";
  // What was read shows at the panel's next refresh.
  ASSERT_TRUE(PumpUntil([&] { return !panel->IsRefreshPendingForTesting(); }));
  // The unit's settings are taller than half the screen: the panel scrolls them.
  ASSERT_GT(panel->GetVirtualSize().y, panel->GetClientSize().y);
  std::vector<wxWindow*> controls;
  CollectControls(panel, &controls);
  ASSERT_GT(controls.size(), 10u);
  dialog_->Raise();
  PumpEvents();
  jex::test::ToolkitWarnings warnings;
  const std::string values = ControlValues(panel);
  unit.emulated->ClearReceived();

  int unitX = 0, unitY = 0;
  panel->GetScrollPixelsPerUnit(&unitX, &unitY);
  ASSERT_GT(unitY, 0);
  const int end = panel->GetScrollRange(wxVERTICAL) - panel->GetScrollThumb(wxVERTICAL);
  const wxRect view(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
  // A notch scrolls the program's notch (one handled twice, twice as far).
  const int notch = jex::widgets::NotchUnits(panel, true);
  ASSERT_GT(notch, 0);
  for (wxWindow* control : controls) {
    SCOPED_TRACE(control->GetClassInfo()->GetClassName() + wxString(" ") + control->GetLabel());
    // The control in the middle of the view, as far as the panel scrolls.
    panel->Scroll(-1, 0);
    PumpEvents(20);
    const int y = control->GetScreenPosition().y - view.y;
    panel->Scroll(-1, std::clamp((y - view.height / 2) / unitY, 0, end));
    PumpEvents(20);
    const wxPoint at(3, control->GetSize().y / 2);
    ASSERT_TRUE(view.Contains(control->ClientToScreen(at))) << "the control cannot be brought into view";
    // A notch down (up at the end) over the control, and one back: the
    // panel moves by each, whatever the turn brings under the pointer.
    const int from = panel->GetViewStart().y;
    const int way = from < end ? 1 : -1;
    // Each turn has been handled whole when it returns.
    ASSERT_TRUE(jex::test::TurnWheelOver(control, at, way));
    const int to = std::clamp(from + way * notch, 0, end);
    EXPECT_EQ(panel->GetViewStart().y, to) << "the wheel does not scroll the panel";
    ASSERT_TRUE(jex::test::TurnWheelOver(panel, panel->ScreenToClient(wxGetMousePosition()), -way));
    const int back = std::clamp(to - way * notch, 0, end);
    EXPECT_EQ(panel->GetViewStart().y, back) << "the wheel does not scroll the panel back";
    EXPECT_EQ(ControlValues(panel), values) << "a turn changed a control";
    if (HasFailure()) break;
  }
  // A question sent after the turns and answered: whatever a turn sent
  // went before it.
  panel->ReadMode();
  EXPECT_TRUE(PumpUntil([&] { return !panel->IsBusy(); }, 30000));
  EXPECT_EQ(unit.emulated->ReceivedNames(), std::vector<std::string>{"GetMode"})
      << "a turn of the wheel sent a setting to the unit";
  EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

TEST_F(PlaybackDialogTest, CancelClosesTheUnit) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  Pick(unit);
  ASSERT_NE(dialog_->GetDevice(), nullptr);
  Click(OwnChild(dialog_, wxID_CANCEL));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(dialog_->GetDevice(), nullptr);
  EXPECT_FALSE(unit.usb->IsOpen());
}

// OK while the 5790 has not answered a reverse time taken in its panel
// tells so, rather than hand over the unit and drop what is still on its
// way; once it answered, OK hands over a unit that holds it.
TEST_F(PlaybackDialogTest, OkWhileThe5790HasNotAnsweredWaitsForIt) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  podsim::Emulated5790::Motor motor;
  motor.reverseBase = 12;
  unit.deprivation->SetMotor(motor);
  Pick(unit);
  ASSERT_NE(dialog_->GetDevice(), nullptr);
  // Held is silent for as long as the test holds it, however slow the machine.
  dialog_->GetDevice()->GetPacketEngine()->replyTimeout = 120000;
  auto* panel = dynamic_cast<RotavexSettingsPanel*>(dialog_->GetPodPanelForTesting()->GetDevicePanelForTesting());
  ASSERT_NE(panel, nullptr);
  wxSpinCtrl* base = panel->GetReverseBaseSpinForTesting();
  jex::test::MessageBoxRecorder boxes;

  // The field shows what the unit holds once the panel has repainted.
  ASSERT_TRUE(PumpUntil([&] { return jex::test::TextOf(base) == "12"; }));
  unit.emulated->Hold(true);
  ASSERT_TRUE(jex::test::ClickIntoText(base));
  for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_2, XK_5, XK_Return})
    ASSERT_TRUE(jex::test::KeyInto(base, key));
  ASSERT_TRUE(unit.emulated->WaitForReceived("SetReverseParams", 1, std::chrono::seconds(60)));
  ASSERT_TRUE(jex::test::ClickByHand(OwnChild(dialog_, wxID_OK)));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "The 5790 is still busy: press OK once it is done.");
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_NE(dialog_->GetDevice(), nullptr);

  unit.emulated->Hold(false);
  ASSERT_TRUE(PumpUntil([&] { return !panel->IsBusy(); }, 60000));
  ASSERT_TRUE(jex::test::ClickByHand(OwnChild(dialog_, wxID_OK)));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
  PodDevicePtr<Rotavex> taken = dialog_->ReleaseDevice();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(unit.deprivation->GetMotor().reverseBase, 25);
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// The 5790's weekly plan sent ("Set") runs on the plan's own worker. OK and
// Cancel while it has not reached the unit tell that the 5790 is busy,
// rather than let the unit go with the plan half sent; once the unit took
// it all, OK hands over a unit that holds every day. "Disconnect" lets the
// unit go at once, on purpose: it says what the unit did not get.
TEST_F(PlaybackDialogTest, OkAndCancelWaitForTheWeeklyPlanAndDisconnectSaysWhatItCut) {
  EmulatedPodOnUsb unit(PodKind::k5790);
  PodSelectUSBPanel* pods = dialog_->GetPodPanelForTesting();
  RotavexSettingsPanel* panel = nullptr;
  RotavexSetDayPanel* day = nullptr;
  const auto pick = [&] {
    Pick(unit);
    ASSERT_NE(dialog_->GetDevice(), nullptr);
    // Held is silent for as long as the test holds it, however slow the machine.
    dialog_->GetDevice()->GetPacketEngine()->replyTimeout = 120000;
    panel = dynamic_cast<RotavexSettingsPanel*>(pods->GetDevicePanelForTesting());
    ASSERT_NE(panel, nullptr);
    day = panel->GetDayPanelForTesting();
    day->dayPauseMs = 1;
  };
  // "Set" pressed by hand, and the unit held once the first day arrived.
  const auto setHeld = [&] {
    unit.emulated->ClearReceived();
    unit.emulated->Hold(true);
    ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kSetId)));
    ASSERT_TRUE(unit.emulated->WaitForReceived("SetDaySchedule", 1, std::chrono::seconds(60)));
  };
  jex::test::MessageBoxRecorder boxes;

  ASSERT_NO_FATAL_FAILURE(pick());
  ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kPreviousId)));
  ASSERT_EQ(day->GetCurrentDay(), 6);
  ASSERT_TRUE(ClickInView(day->GetHourButtonForTesting(8)));
  ASSERT_TRUE(PumpUntil([&] { return panel->GetSchedule()[6][8] != 0; }));
  const DaySchedule plan = panel->GetSchedule();
  ASSERT_NO_FATAL_FAILURE(setHeld());
  ASSERT_TRUE(jex::test::ClickByHand(OwnChild(dialog_, wxID_OK)));
  ASSERT_TRUE(jex::test::ClickByHand(OwnChild(dialog_, wxID_CANCEL)));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].message, "The 5790 is still busy: press OK once it is done.");
  EXPECT_EQ(boxes.shown()[1].message, "The 5790 is still busy: press Cancel once it is done.");
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_NE(dialog_->GetDevice(), nullptr);

  unit.emulated->Hold(false);
  ASSERT_TRUE(PumpUntil([&] { return !panel->IsBusy(); }, 60000));
  ASSERT_TRUE(jex::test::ClickByHand(OwnChild(dialog_, wxID_OK)));
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
  PodDevicePtr<Rotavex> taken = dialog_->ReleaseDevice();
  ASSERT_NE(taken, nullptr);
  for (int d = 0; d < kScheduleDays; ++d) EXPECT_EQ(unit.deprivation->GetDaySchedule(d), plan[d]) << d;
  EXPECT_EQ(boxes.shown().size(), 2u);
  taken.reset();

  // Shown again, the unit picked again and its plan sent again.
  dialog_->PrepareToShow();
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  ASSERT_NO_FATAL_FAILURE(pick());
  ASSERT_NO_FATAL_FAILURE(setHeld());
  ASSERT_TRUE(jex::test::ClickByHand(pods->GetDisconnectButton()));
  EXPECT_EQ(dialog_->GetDevice(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return boxes.shown().size() == 3u; }));
  EXPECT_EQ(boxes.shown()[2].message,
            "The 5790 was let go before it got everything sent to it. Cut short: Setting Schedule (Setting Sunday).");
  unit.emulated->Hold(false);
}

}  // namespace
