// The deprivation unit's settings panel against an emulated 5790.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/widgets/FilePickers.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WindowShade.h"
#include "support/FocusKeys.h"
#include "support/HandClick.h"
#include "support/ReleasesSeen.h"
#include "support/ScreenshotChecks.h"
#include "support/SpinArrows.h"
#include "support/SpinTyping.h"
#include "units/UnitTestSupport.h"
#include "units/gui/PanelFrame.h"
#include "units/gui/RVX_Amulet_LCD_Panel.h"
#include "units/gui/RotavexSetDayPanel.h"
#include "units/gui/RotavexSettingsPanel.h"

// After every wx header: X11 defines macros that they use as names.
#include <X11/keysym.h>

namespace {

using namespace unittest;
using Panel = RotavexSettingsPanel;

class RotavexPanelTest : public unitgui::PanelFrame {
 protected:
  void SetUp() override {
    PanelFrame::SetUp();
    unit_ = MakePodDevice<Rotavex>(OpenFtdi(emulated_.usb, Rotavex::kBaudRate));
    Shorten(*unit_, jex::test::kReplyWaitMs);
    panel_ = new Panel(frame_);
    panel_->GetRefreshTimerForTesting().Stop();  // the test drives the refresh itself
    panel_->GetDayPanelForTesting()->dayPauseMs = 0;
    // Opening a section fits the frame to the panel: give it room again.
    frame_->SetSize(560, 960);
    frame_->Layout();
  }
  void TearDown() override {
    if (panel_) panel_->SetDevice(nullptr);
    unit_.reset();
    PanelFrame::TearDown();
  }

  // The panel's procedures are done and their results shown (the helpers
  // below act as the user does and then wait for that).
  void Settle() {
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->IsBusy(); }, 30000));
  }
  void Attach() {
    panel_->SetDevice(unit_.get());
    panel_->GetRefreshTimerForTesting().Stop();  // the test drives the refresh itself
    Settle();
  }
  void Refresh() {
    wxTimerEvent tick(panel_->GetRefreshTimerForTesting());
    panel_->OnRefreshTimer(tick);
  }
  void Scroll(int value) {
    panel_->GetSpeedSliderForTesting()->SetValue(value);
    wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, Panel::kSpeedSliderId, value);
    event.SetEventObject(panel_->GetSpeedSliderForTesting());
    panel_->GetSpeedSliderForTesting()->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  void Press(wxWindow* control) {
    Fire(control, wxEVT_BUTTON);
    Settle();
  }
  // A click on the direction button: the event comes from the button.
  void Choose(int radioId) {
    RadioButtons* direction = panel_->GetDirectionButtonsForTesting();
    direction->SetSelection(radioId);
    for (const RadioEntry& entry : direction->GetEntries())
      if (entry.id == radioId) Fire(entry.button, wxEVT_RADIOBUTTON);
    Settle();
  }
  void Spin(wxSpinCtrl* spin, int value) {
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    event.SetInt(value);
    spin->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  void ChooseMode(int mode) {
    panel_->GetModeChoiceForTesting()->SetSelection(mode);
    Fire(panel_->GetModeChoiceForTesting(), wxEVT_COMBOBOX, mode);
    Settle();
  }
  podsim::Emulated5790::Motor Motor() { return emulated_.unit->GetMotor(); }
  wxString ButtonLabel() { return panel_->GetMotorButtonForTesting()->GetLabel(); }

  Emulated5790Unit emulated_;
  PodDevicePtr<Rotavex> unit_;
  Panel* panel_ = nullptr;
};

TEST_F(RotavexPanelTest, WithoutUnitNothingActs) {
  // The unit's own Pings do not count (the watchdog's, and the one below).
  const std::vector<std::string> before = emulated_.pod().ReceivedNames();
  EXPECT_EQ(panel_->GetConnectionTextForTesting()->GetLabel(), "Unconnected");
  EXPECT_EQ(panel_->GetState(), -1);
  EXPECT_FALSE(panel_->GetLcdShadeForTesting()->IsExpanded());
  Press(panel_->GetMotorButtonForTesting());
  Scroll(0);
  ChooseMode(2);
  Choose(Panel::kAutoId);
  Spin(panel_->GetReverseBaseSpinForTesting(), 50);
  Press(panel_->FindWindow(Panel::kSyncClockId));  // no message box either
  Press(panel_->FindWindow(Panel::kSetIdId));
  EXPECT_EQ(ButtonLabel(), "Turn On");
  // Answered, a Ping sent now shows that the unit heard all written before it.
  ASSERT_EQ(unit_->Query("Ping"), kPodOk);
  EXPECT_EQ(emulated_.pod().ReceivedNames(), before);
}

TEST_F(RotavexPanelTest, AttachingReadsTheUnit) {
  podsim::Emulated5790::Motor motor;
  motor.speed = 60;
  motor.state = 1;
  motor.direction = 0;
  motor.mode = 1;
  motor.reverseBase = 25;
  motor.reverseMax = 7;
  emulated_.unit->SetMotor(motor);
  Rotavex::ScheduleRow wednesday{};
  wednesday[10] = 0xA8;
  ASSERT_EQ(unit_->SetDaySchedule(3, wednesday), kPodOk);

  Attach();
  EXPECT_EQ(panel_->GetConnectionTextForTesting()->GetLabel(), wxString(emulated_.serial));
  EXPECT_EQ(panel_->GetDirectionButtonsForTesting()->GetSelection(), Panel::kCounterClockwiseId);
  EXPECT_EQ(panel_->GetModeChoiceForTesting()->GetSelection(), 1);
  EXPECT_EQ(panel_->GetSchedule()[3][10], 0xA8);
  EXPECT_NE(panel_->GetFirmwareTextForTesting()->GetLabel(), "?.?.?");
  // Shown once read.
  EXPECT_FALSE(panel_->IsRefreshPendingForTesting());
  EXPECT_EQ(ButtonLabel(), "Turn Off");
  EXPECT_EQ(panel_->GetSpeedSliderForTesting()->GetValue(), 4);
  EXPECT_EQ(panel_->GetReverseBaseSpinForTesting()->GetValue(), 25);
  EXPECT_EQ(panel_->GetReverseRandomSpinForTesting()->GetValue(), 7);
  EXPECT_TRUE(jex::test::TextFieldsFit(panel_));
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame_, "rotavex_settings_panel"), frame_));

  // Random reverse on: "Auto", without asking for the direction.
  motor.randomReverse = 1;
  emulated_.unit->SetMotor(motor);
  const int directionQueries = emulated_.pod().CountReceived("GetMotorDirection");
  Attach();
  EXPECT_EQ(panel_->GetDirectionButtonsForTesting()->GetSelection(), Panel::kAutoId);
  EXPECT_EQ(emulated_.pod().CountReceived("GetMotorDirection"), directionQueries);
}

TEST_F(RotavexPanelTest, DrivesTheUnit) {
  Attach();
  Refresh();

  // The slider is inverse: 0 is full speed, 10 is stopped.
  Scroll(0);
  EXPECT_EQ(Motor().speed, 100);
  Scroll(10);
  EXPECT_EQ(Motor().speed, 0);
  Scroll(3);
  EXPECT_EQ(Motor().speed, 70);

  Press(panel_->GetMotorButtonForTesting());
  EXPECT_EQ(Motor().state, 1);
  Refresh();
  EXPECT_EQ(ButtonLabel(), "Turn Off");
  Press(panel_->GetMotorButtonForTesting());
  EXPECT_EQ(Motor().state, 0);

  Choose(Panel::kAutoId);
  EXPECT_EQ(Motor().randomReverse, 1);
  Choose(Panel::kClockwiseId);
  EXPECT_EQ(Motor().randomReverse, 0);
  EXPECT_EQ(Motor().direction, 1);
  Choose(Panel::kCounterClockwiseId);
  EXPECT_EQ(Motor().direction, 0);

  Spin(panel_->GetReverseBaseSpinForTesting(), 30);
  Spin(panel_->GetReverseRandomSpinForTesting(), 12);
  EXPECT_EQ(Motor().reverseBase, 30);
  EXPECT_EQ(Motor().reverseMax, 12);

  // The id goes out only with "Set ID".
  Spin(panel_->GetUnitIdSpinForTesting(), 123);
  EXPECT_EQ(emulated_.pod().CountReceived("SetIDCommand"), 0);
  Press(panel_->FindWindow(Panel::kSetIdId));
  EXPECT_EQ(Motor().id, 123);

  {
    jex::test::MessageBoxRecorder boxes;
    Press(panel_->FindWindow(Panel::kSyncClockId));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, "clock syncronized");
    EXPECT_EQ(emulated_.unit->SetTimeCount(), 1);
  }
}

TEST_F(RotavexPanelTest, StandAloneModeDisablesTheMotorControls) {
  Attach();
  ChooseMode(Panel::kStandAloneMode);
  EXPECT_EQ(Motor().mode, 2);
  EXPECT_FALSE(panel_->GetMotorButtonForTesting()->IsEnabled());
  EXPECT_FALSE(panel_->GetSpeedSliderForTesting()->IsEnabled());
  EXPECT_FALSE(panel_->GetDayPanelForTesting()->IsEnabled());
  ChooseMode(Panel::kManualMode);
  EXPECT_EQ(Motor().mode, 0);
  EXPECT_TRUE(panel_->GetMotorButtonForTesting()->IsEnabled());
  EXPECT_TRUE(panel_->GetSpeedSliderForTesting()->IsEnabled());
  EXPECT_TRUE(panel_->GetDayPanelForTesting()->IsEnabled());

  // "Update Mode" reads what the unit was set to at its own keys.
  podsim::Emulated5790::Motor motor = Motor();
  motor.mode = 2;
  emulated_.unit->SetMotor(motor);
  Press(panel_->FindWindow(Panel::kUpdateModeId));
  EXPECT_EQ(panel_->GetModeChoiceForTesting()->GetSelection(), 2);
  EXPECT_EQ(unit_->GetModeField(), 2);
}

// What the panel's holder allows stays so through every repaint; what the
// unit was told by others shows; nothing of a unit stays once it is gone.
TEST_F(RotavexPanelTest, TheHoldersSayAndTheUnitsOwnStateAreShownAndNothingOfAGoneUnit) {
  RadioButtons* direction = panel_->GetDirectionButtonsForTesting();
  wxWindow* button = panel_->GetMotorButtonForTesting();
  // No unit: nothing to drive.
  for (wxWindow* control : {button, static_cast<wxWindow*>(direction),
                            static_cast<wxWindow*>(panel_->GetSpeedSliderForTesting()),
                            static_cast<wxWindow*>(panel_->GetModeChoiceForTesting())})
    EXPECT_FALSE(control->IsEnabled()) << control->GetClassInfo()->GetClassName();
  Attach();
  Refresh();
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_TRUE(direction->IsEnabled());

  // The holder drives the motor ("Rule Trigger"): a repaint gives nothing back.
  panel_->EnableMotorButton(false);
  panel_->EnableDirectionChoice(false);
  ChooseMode(Panel::kPcControlMode);
  emulated_.unit->UserSetsMotorSpeed(70);  // a report: one repaint
  ASSERT_TRUE(WaitUntil([&] { return panel_->IsRefreshPendingForTesting(); }));
  Refresh();
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_FALSE(direction->IsEnabled());
  // What the holder told the unit.
  panel_->ShowMotorState(true);
  EXPECT_EQ(ButtonLabel(), "Turn Off");
  panel_->ShowMotorState(false);
  EXPECT_EQ(ButtonLabel(), "Turn On");
  panel_->EnableMotorButton(true);
  EXPECT_TRUE(button->IsEnabled());

  // A mode the unit took from someone else shows at the next tick.
  ASSERT_EQ(unit_->SetMode(Panel::kManualMode), kPodOk);
  Refresh();
  EXPECT_EQ(panel_->GetModeChoiceForTesting()->GetSelection(), Panel::kManualMode);
  EXPECT_EQ(panel_->GetMode(), Panel::kManualMode);

  // Let go: none of the unit's values, and nothing to drive.
  panel_->ShowMotorState(true);
  panel_->SetDevice(nullptr);
  EXPECT_EQ(panel_->GetFirmwareTextForTesting()->GetLabel(), "?.?.?");
  EXPECT_EQ(panel_->GetConnectionTextForTesting()->GetLabel(), "Unconnected");
  EXPECT_EQ(ButtonLabel(), "Turn On");
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_FALSE(direction->IsEnabled());
  EXPECT_FALSE(panel_->GetSpeedSliderForTesting()->IsEnabled());
}

// Only a unit's reports ask for a repaint: without one the tick would only
// wake the idle window.
TEST_F(RotavexPanelTest, TheRepaintTickRunsOnlyWhileAUnitIsSet) {
  auto* fresh = new Panel(frame_);
  EXPECT_FALSE(fresh->GetRefreshTimerForTesting().IsRunning());
  fresh->SetDevice(unit_.get());
  EXPECT_TRUE(fresh->GetRefreshTimerForTesting().IsRunning());
  fresh->SetDevice(nullptr);
  EXPECT_FALSE(fresh->GetRefreshTimerForTesting().IsRunning());
  fresh->Destroy();
}

TEST_F(RotavexPanelTest, ReportsFromTheUnitRepaintAtTheNextTick) {
  unit_->SetPingEnabled(false);  // no packets but the unit's reports
  Attach();
  Refresh();
  ASSERT_FALSE(panel_->IsRefreshPendingForTesting());

  emulated_.unit->UserSetsMotorState(1);
  ASSERT_TRUE(WaitUntil([&] { return unit_->GetHeld().motorState == 1 && panel_->IsRefreshPendingForTesting(); }));
  EXPECT_EQ(ButtonLabel(), "Turn On");  // nothing repaints before the tick
  Refresh();
  EXPECT_EQ(ButtonLabel(), "Turn Off");

  // Speeds are shown to the nearest ten.
  emulated_.unit->UserSetsMotorSpeed(44);
  ASSERT_TRUE(WaitUntil([&] { return unit_->GetHeld().speed == 44 && panel_->IsRefreshPendingForTesting(); }));
  Refresh();
  EXPECT_EQ(panel_->GetSpeedSliderForTesting()->GetValue(), 6);
  emulated_.unit->UserSetsMotorSpeed(45);
  ASSERT_TRUE(WaitUntil([&] { return unit_->GetHeld().speed == 45 && panel_->IsRefreshPendingForTesting(); }));
  Refresh();
  EXPECT_EQ(panel_->GetSpeedSliderForTesting()->GetValue(), 5);

  // A packet that changes nothing shown asks for no repaint: another kind
  // of report, the same speed again, the answer to a Ping. The Ping is
  // answered once the reports before it have been handled.
  emulated_.unit->SendReverseTimeEvent(9);
  emulated_.unit->UserSetsMotorSpeed(45);
  ASSERT_EQ(unit_->Query("Ping"), kPodOk);
  EXPECT_FALSE(panel_->IsRefreshPendingForTesting());
}

// What a command without an answer is said to have come to. A unit held
// (it takes each request at once and answers late) may take the time still,
// or have taken it: it did not answer in time. With the link cut the time
// never went: the clock was not set.
TEST_F(RotavexPanelTest, FailuresAreShownForWhatTheyAre) {
  Attach();
  Refresh();
  podsim::EmulatedPod& pod = emulated_.pod();
  unit_->GetPacketEngine()->replyTimeout = 100;
  unit_->GetPacketEngine()->retries = 0;
  pod.Hold(true);
  Press(panel_->GetMotorButtonForTesting());
  Refresh();
  EXPECT_EQ(ButtonLabel(), "Turn On");
  pod.Hold(false);

  struct Row {
    const char* name;
    std::function<void()> silence, back;
    const char* box;
    bool taken;  // the unit took the time
  };
  const Row rows[] = {
      {"held", [&] { pod.Hold(true); }, [&] { pod.Hold(false); },
       "The 5790 did not answer \"Sync Clock\" in time: its clock may be set late or not at all.", true},
      {"the link cut",
       [&] {
         pod.DropLink();
         // Known as cut: what is asked now is not sent.
         ASSERT_TRUE(WaitUntil([&] { return !unit_->GetConnection()->IsConnected(); }));
       },
       [&] { pod.RestoreLink(); },
       "The 5790 is not answering: its clock was not set.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int times = emulated_.unit->SetTimeCount();
    jex::test::MessageBoxRecorder boxes;
    row.silence();
    Press(panel_->FindWindow(Panel::kSyncClockId));
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !boxes.shown().empty(); }));
    EXPECT_EQ(boxes.shown()[0].message, row.box);
    EXPECT_EQ(emulated_.unit->SetTimeCount() > times, row.taken);
    row.back();
  }
}

TEST_F(RotavexPanelTest, TheLcdSectionUploadsAFirmwareFile) {
  Attach();
  panel_->ShowLCDSettings(false);
  EXPECT_FALSE(panel_->GetLcdShadeForTesting()->IsShown());
  panel_->ShowLCDSettings(true);
  EXPECT_TRUE(panel_->GetLcdShadeForTesting()->IsShown());

  // A Palm database of one 150-byte record.
  std::vector<uint8_t> file(78 + 8 + 150, 0);
  file[77] = 1;
  file[81] = 78 + 8;
  for (int i = 0; i < 150; ++i) file[86 + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 3);
  jex::test::TempDir dir;
  const std::string path = dir.File("lcd.pdb");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  emulated_.unit->SetLcdBeaconInterval(5ms);
  RVX_Amulet_LCD_Panel* lcd = panel_->GetLcdPanelForTesting();
  EXPECT_EQ(lcd->GetChannel().GetDevice(), unit_.get());
  // A request of the LCD on its way is waited for up to 30 s (a loaded
  // machine may hold the unit's beacon thread longer than a short wait).
  lcd->GetChannel().readPolls = 15000;
  lcd->GetChannel().pollMs = 2;
  LcdFirmwareUpload& upload = lcd->GetUpload();
  upload.bootModePauseMs = upload.answerPauseMs = upload.ackPauseMs = 0;
  upload.nakPauseMs = upload.retryPauseMs = upload.eotPauseMs = 0;
  lcd->GetFileControl()->SetValue(path);
  panel_->GetLcdShadeForTesting()->SetExpanded(true);
  frame_->SetSize(560, 1000);
  wxWindow* shade = panel_->GetLcdShadeForTesting();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(shade, "rvx_amulet_lcd_panel"), shade));
  std::optional<LcdFirmwareUpload::Result> uploaded;
  lcd->onUploaded = [&](LcdFirmwareUpload::Result result) { uploaded = result; };
  lcd->Upload();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !lcd->IsBusy(); }, 30000));
  EXPECT_EQ(uploaded, LcdFirmwareUpload::Result::kDone);

  const auto transfers = emulated_.unit->GetLcd().Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  std::vector<uint8_t> expected(file.begin() + 86, file.end());
  expected.resize(256, 0);
  EXPECT_EQ(transfers[0], expected);
  EXPECT_EQ(emulated_.unit->GetLcd().GetMode(), podsim::EmulatedLcd::kNormalMode);
}

TEST_F(RotavexPanelTest, APanelThatGoesAwayNoLongerFollowsTheUnit) {
  Attach();
  panel_->Destroy();
  panel_ = nullptr;
  jex::test::PumpEvents();
  emulated_.unit->UserSetsMotorState(1);
  emulated_.unit->UserSetsMotorSpeed(30);
  ASSERT_TRUE(WaitUntil([&] { return unit_->GetLastNonzeroSpeed() == 30; }));
  EXPECT_EQ(unit_->GetMotorStateField(), 1);
}

// Reverse times typed through the X server on an attached unit, with the
// panel repainting between every two keys: a report from the unit arrives
// and the refresh tick shows it, or the holder shows a motor state (the
// frame's display and playback ticks).
class ReverseTimeTypingTest : public RotavexPanelTest {
 protected:
  enum class Repaint { kUnitReport, kHolder };
  enum class Commit { kEnter, kTab, kClickElsewhere };

  // Attaches the unit at speed 50 and reverse times 12 + 34, with nothing
  // received yet, and runs the panel's own tick, as in use.
  void AttachAfresh() {
    podsim::Emulated5790::Motor motor;
    motor.speed = 50;
    motor.reverseBase = 12;
    motor.reverseMax = 34;
    emulated_.unit->SetMotor(motor);
    emulated_.pod().ClearReceived();
    Attach();
    panel_->GetRefreshTimerForTesting().Start(50);
    ASSERT_TRUE(jex::test::PumpUntil([&] { return Text(Base()) == "12" && Text(Random()) == "34"; }));
  }

  wxSpinCtrl* Base() const { return panel_->GetReverseBaseSpinForTesting(); }
  wxSpinCtrl* Random() const { return panel_->GetReverseRandomSpinForTesting(); }
  static std::string Text(wxSpinCtrl* spin) { return jex::test::TextOf(spin); }
  static wxPoint TextPoint(wxSpinCtrl* spin) { return jex::test::SpinTextPoint(spin); }
  static bool ClickInto(wxSpinCtrl* spin) { return jex::test::ClickIntoText(spin); }
  static bool Key(wxSpinCtrl* spin, unsigned long keysym) { return jex::test::KeyInto(spin, keysym); }

  // Something the panel shows changes, and the panel has shown it.
  void RepaintBy(Repaint repaint) {
    if (repaint == Repaint::kUnitReport) {
      reported_ = reported_ == 20 ? 80 : 20;
      emulated_.unit->UserSetsMotorSpeed(reported_);
      const int slider = 10 - reported_ / 10;
      ASSERT_TRUE(jex::test::PumpUntil([&] { return panel_->GetSpeedSliderForTesting()->GetValue() == slider; }));
    } else {
      shownOn_ = !shownOn_;
      // The holder drives the motor (the experiment outside "User Set").
      panel_->EnableMotorButton(false);
      panel_->ShowMotorState(shownOn_);
      ASSERT_EQ(ButtonLabel(), shownOn_ ? "Turn Off" : "Turn On");
    }
  }

  // Clicks into the field and types `keys`, the panel repainting after
  // each; the field shows `shown[i]` after the i-th key.
  void Type(wxSpinCtrl* spin, Repaint repaint, const std::vector<unsigned long>& keys,
            const std::vector<std::string>& shown) {
    ASSERT_TRUE(ClickInto(spin));
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_TRUE(Key(spin, keys[i]));
      RepaintBy(repaint);
      EXPECT_EQ(Text(spin), shown[i]) << "after key " << i;
    }
  }

  // Into the field that has the focus, showing `from`: End, a BackSpace for
  // each of its digits, then the digits of `to`, the panel repainting in
  // both ways after each key; the field shows each key's text at once.
  void Retype(wxSpinCtrl* spin, const std::string& from, const std::string& to) {
    ASSERT_EQ(wxWindow::FindFocus(), spin);
    std::string typed = from;
    const auto key = [&](unsigned long keysym, const std::string& shows) {
      ASSERT_TRUE(Key(spin, keysym));
      RepaintBy(Repaint::kUnitReport);
      RepaintBy(Repaint::kHolder);
      ASSERT_EQ(Text(spin), shows) << "typing " << to << " over " << from;
    };
    key(XK_End, typed);
    while (!typed.empty()) {
      typed.pop_back();
      key(XK_BackSpace, typed);
    }
    for (char digit : to) {
      typed += digit;
      key(XK_0 + static_cast<unsigned long>(digit - '0'), typed);
    }
  }

  // Over the field's "+": GTK draws it last, right of "-".
  static wxPoint PlusPoint(wxSpinCtrl* spin) {
    const wxSize size = spin->GetClientSize();
    return {size.x - size.y / 2, size.y / 2};
  }
  // A click on the field's "+"; returns once its release came, and sets
  // `held` when that was so long after the press that GTK's repeat may have
  // stepped again (the caller makes its sequence again).
  void ClickPlus(wxSpinCtrl* spin, bool* held) {
    std::optional<std::chrono::steady_clock::time_point> pressedAt;
    const auto pressed = [&pressedAt](wxMouseEvent& event) {
      if (!pressedAt) pressedAt = std::chrono::steady_clock::now();
      event.Skip();
    };
    spin->Bind(wxEVT_LEFT_DOWN, pressed);
    jex::test::ReleasesSeen releases(spin);
    const bool made = jex::test::ClickByHand(spin, PlusPoint(spin));
    spin->Unbind(wxEVT_LEFT_DOWN, pressed);
    ASSERT_TRUE(made && releases.count() > 0 && pressedAt) << "the click did not reach the arrows";
    *held = releases.lastAt() - *pressedAt >= jex::test::kArrowHeldAfter;
    Settle();
  }

  // Takes what was typed into `spin`, as the row says; returns once done.
  void TakeBy(wxSpinCtrl* spin, Commit commit) {
    switch (commit) {
      case Commit::kEnter: ASSERT_TRUE(Key(spin, XK_Return)); break;
      case Commit::kTab:
        ASSERT_TRUE(jex::test::PressKey(XK_Tab));
        ASSERT_TRUE(jex::test::PumpUntil([spin] { return wxWindow::FindFocus() != spin; }));
        break;
      case Commit::kClickElsewhere: {
        wxSpinCtrl* id = panel_->GetUnitIdSpinForTesting();
        ASSERT_TRUE(jex::test::ClickByHand(id, TextPoint(id)));
        break;
      }
    }
    Settle();
  }

  // The unit got `count` "SetReverseParams", the last with (base, random).
  void ExpectSent(size_t count, int base, int random) {
    const auto sent = emulated_.pod().ReceivedValues("SetReverseParams");
    ASSERT_EQ(sent.size(), count);
    ASSERT_EQ(sent.back().size(), 2u);
    EXPECT_EQ(sent.back()[0].integer, base);
    EXPECT_EQ(sent.back()[1].integer, random);
    EXPECT_EQ(Motor().reverseBase, base);
    EXPECT_EQ(Motor().reverseMax, random);
  }

  // How a change is taken before the earlier value is typed back.
  enum class Take { kEnter, kPlus, kTabAndBack, kClickElsewhereAndBack };

  // On a unit attached afresh, in each field in turn: a change taken as
  // `take` says (a typed one, or a click on "+"), then the earlier value
  // typed back and committed. Sets `held` and stops when a click on "+" was
  // released so late that GTK may have repeated it (the caller makes the
  // sequence again).
  void TakeAndTypeBack(Take take, bool* held) {
    struct Field {
      const char* name;
      bool base;                  // or the random time
      std::string before, typed;  // what it shows, and the change typed
    };
    const Field fields[] = {{"Reverse Time (s)", true, "12", "25"}, {" + Random:", false, "34", "7"}};
    const Commit commit = take == Take::kTabAndBack              ? Commit::kTab
                          : take == Take::kClickElsewhereAndBack ? Commit::kClickElsewhere
                                                                 : Commit::kEnter;
    *held = false;
    AttachAfresh();
    size_t sent = 0;
    for (const Field& field : fields) {
      SCOPED_TRACE(field.name);
      wxSpinCtrl* spin = field.base ? Base() : Random();
      std::string changed = field.typed;
      ASSERT_TRUE(ClickInto(spin));
      if (take == Take::kPlus) {
        ASSERT_NO_FATAL_FAILURE(ClickPlus(spin, held));
        if (*held) return;
        changed = std::to_string(std::stoi(field.before) + 1);
      } else {
        ASSERT_NO_FATAL_FAILURE(Retype(spin, field.before, changed));
        TakeBy(spin, commit);
        // Back into the field at once: a repaint while it is left would
        // show the value taken, which is then what the field last showed.
        if (take != Take::kEnter) {
          ASSERT_TRUE(ClickInto(spin));
        }
      }
      const int value = std::stoi(changed);
      ASSERT_NO_FATAL_FAILURE(ExpectSent(++sent, field.base ? value : 12, field.base ? 34 : value));
      ASSERT_EQ(Text(spin), changed) << "the change taken";

      ASSERT_NO_FATAL_FAILURE(Retype(spin, changed, field.before));
      TakeBy(spin, commit);
      RepaintBy(Repaint::kUnitReport);
      RepaintBy(Repaint::kHolder);
      Settle();
      ASSERT_NO_FATAL_FAILURE(ExpectSent(++sent, 12, 34));
      EXPECT_EQ(Text(spin), field.before) << "what was typed back";
    }
  }

  uint16_t reported_ = 50;
  bool shownOn_ = false;
};

TEST_F(ReverseTimeTypingTest, WhatIsTypedStaysThroughRepaintsAndGoesOutOnceWhenTaken) {
  struct Row {
    const char* name;
    Repaint repaint;
    Commit commit;
  };
  const Row rows[] = {
      {"unit's reports, Enter", Repaint::kUnitReport, Commit::kEnter},
      {"unit's reports, Tab", Repaint::kUnitReport, Commit::kTab},
      {"unit's reports, a click elsewhere", Repaint::kUnitReport, Commit::kClickElsewhere},
      {"holder's motor state, Enter", Repaint::kHolder, Commit::kEnter},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AttachAfresh();

    Type(Base(), row.repaint, {XK_End, XK_BackSpace, XK_BackSpace, XK_0, XK_2, XK_5},
         {"12", "1", "", "0", "02", "025"});
    EXPECT_EQ(emulated_.pod().CountReceived("SetReverseParams"), 0) << "nothing goes out while typing";
    TakeBy(Base(), row.commit);
    RepaintBy(row.repaint);
    Settle();
    ExpectSent(1, 25, 34);
    EXPECT_EQ(Text(Base()), "25") << "the value sent";
    EXPECT_EQ(Text(Random()), "34");

    Type(Random(), row.repaint, {XK_End, XK_BackSpace, XK_BackSpace, XK_7}, {"34", "3", "", "7"});
    TakeBy(Random(), row.commit);
    RepaintBy(row.repaint);
    Settle();
    ExpectSent(2, 25, 7);
    EXPECT_EQ(Text(Base()), "25");
    EXPECT_EQ(Text(Random()), "7");
    // The field left after all sends nothing more.
    TakeBy(Random(), Commit::kClickElsewhere);
    ExpectSent(2, 25, 7);
  }
}

// The natural correction of a change: the earlier value typed back right
// after the change was taken, the focus kept or given back.
TEST_F(ReverseTimeTypingTest, AnEarlierValueTypedBackAfterAChangeWasTakenStaysAndGoesOut) {
  struct Row {
    const char* name;
    Take take;
  };
  const Row rows[] = {
      {"Enter, the focus kept", Take::kEnter},
      {"a click on +, the focus kept", Take::kPlus},
      {"Tab, then a click back", Take::kTabAndBack},
      {"a click elsewhere, then a click back", Take::kClickElsewhereAndBack},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool held = true;
    for (int attempt = 0; held && attempt < jex::test::kArrowClickTries; ++attempt) TakeAndTypeBack(row.take, &held);
    EXPECT_FALSE(held) << "no click on + of " << jex::test::kArrowClickTries << " was released promptly";
  }
}

// Commands the unit does not take, made as the user makes them through the
// X server, on a unit that holds speed 50, "Clockwise", "PC Control" and
// reverse times 25 + 34.
class NotTakenTest : public RotavexPanelTest {
 protected:
  void SetUp() override {
    RotavexPanelTest::SetUp();
    // Before any command: the test may hold the next one where it goes out.
    unit_->GetPacketEngine()->SetTurnHookForTesting([this](AsyncPod::TurnPoint point) {
      if (point != AsyncPod::TurnPoint::kHandlerAdded) return;
      std::unique_lock lock(sendHold_.mutex);
      if (!sendHold_.armed) return;
      sendHold_.armed = false;
      sendHold_.reached = true;
      sendHold_.changed.notify_all();
      sendHold_.changed.wait(lock, [this] { return sendHold_.open; });
    });
    podsim::Emulated5790::Motor motor;
    motor.speed = 50;
    motor.direction = 1;
    motor.mode = Panel::kPcControlMode;
    motor.reverseBase = 25;
    motor.reverseMax = 34;
    emulated_.unit->SetMotor(motor);
    Attach();
    panel_->GetRefreshTimerForTesting().Start(50);  // repaints as in use
    frame_->Raise();
    ASSERT_TRUE(jex::test::PumpUntil([&] { return Text(Base()) == "25" && Slider()->GetValue() == 5; }));
  }

  wxSpinCtrl* Base() const { return panel_->GetReverseBaseSpinForTesting(); }
  wxSpinCtrl* Random() const { return panel_->GetReverseRandomSpinForTesting(); }
  wxSlider* Slider() const { return panel_->GetSpeedSliderForTesting(); }
  static std::string Text(wxSpinCtrl* spin) { return jex::test::TextOf(spin); }
  // What the panel's status line says.
  std::string Status() const { return panel_->GetProcedures().GetStatusLine()->GetLabel().utf8_string(); }
  wxWindow* DirectionButton(int id) const {
    for (const RadioEntry& entry : panel_->GetDirectionButtonsForTesting()->GetEntries())
      if (entry.id == id) return entry.button;
    return nullptr;
  }
  // Types `digits` over what the field shows, then Enter.
  static void TypeAndEnter(wxSpinCtrl* spin, const std::string& digits) {
    ASSERT_TRUE(jex::test::ClickIntoText(spin));
    ASSERT_TRUE(jex::test::KeyInto(spin, XK_End));
    for (size_t n = Text(spin).size(); n > 0; --n) ASSERT_TRUE(jex::test::KeyInto(spin, XK_BackSpace));
    for (char digit : digits) ASSERT_TRUE(jex::test::KeyInto(spin, XK_0 + static_cast<unsigned long>(digit - '0')));
    ASSERT_TRUE(jex::test::KeyInto(spin, XK_Return));
  }
  // A key into the control, which is given the focus first.
  static void KeyOn(wxWindow* control, unsigned long keysym) {
    ASSERT_TRUE(jex::test::FocusOn(control));
    ASSERT_TRUE(jex::test::KeyInto(control, keysym));
  }
  void TearDown() override {
    // Nothing waits for a hold the test failed to end.
    LetTheSendGo();
    for (const auto& gate : gates_) gate->Open();
    RotavexPanelTest::TearDown();
  }
  // The panel's worker is held, once what is queued before has run, by a
  // procedure of the test's queued now (the next gate), until LetTheWorkerGo.
  void HoldTheWorker() { gates_.push_back(std::make_unique<unitgui::WorkerGate>(panel_->GetProcedures())); }
  bool TheWorkerIsHeld(size_t gate) { return gates_.at(gate)->Reached(); }
  void LetTheWorkerGo(size_t gate) { gates_.at(gate)->Open(); }
  // The next command the panel sends is held on its worker as it goes out,
  // its reply's time-out counting (the unit's packet thread waits for it
  // too), until LetTheSendGo: what the user does meanwhile comes before its
  // outcome, however slow the machine.
  void HoldTheNextSend() {
    std::lock_guard lock(sendHold_.mutex);
    sendHold_.armed = true;
    sendHold_.reached = false;
    sendHold_.open = false;
  }
  bool TheSendIsHeld() {
    std::lock_guard lock(sendHold_.mutex);
    return sendHold_.reached;
  }
  void LetTheSendGo() {
    std::lock_guard lock(sendHold_.mutex);
    sendHold_.open = true;
    sendHold_.changed.notify_all();
  }

 private:
  struct SendHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool reached = false;
    bool open = false;
  } sendHold_;
  std::vector<std::unique_ptr<unitgui::WorkerGate>> gates_;
};

// The control shows again what the unit holds, and the status line says
// what was not taken; the unit still holds it.
TEST_F(NotTakenTest, ACommandTheUnitDoesNotAnswerShowsAgainWhatItHolds) {
  // An ID taken first: the unit cannot be asked its ID.
  ASSERT_NO_FATAL_FAILURE(TypeAndEnter(panel_->GetUnitIdSpinForTesting(), "3"));
  ASSERT_TRUE(jex::test::ClickByHand(panel_->FindWindow(Panel::kSetIdId)));
  Settle();
  ASSERT_EQ(Motor().id, 3);
  // Each refused command fails after one reply time-out.
  unit_->GetPacketEngine()->retries = 0;
  struct Row {
    const char* name;
    const char* command;  // the unit does not answer it
    std::function<void()> act;
    std::function<std::string()> shown;
    std::string held;
    std::string said;
  };
  const std::string reverseSaid = "The 5790 did not take the reverse time: it keeps 25 s + 34 s.";
  const std::string directionSaid = "The 5790 did not take the direction: it keeps Clockwise.";
  const auto direction = [this] { return std::to_string(panel_->GetDirectionButtonsForTesting()->GetSelection()); };
  const Row rows[] = {
      {"the speed, a key on the slider", "SetMotorSpeed", [&] { KeyOn(Slider(), XK_Left); },
       [&] { return std::to_string(Slider()->GetValue()); }, "5", "The 5790 did not take the speed: it keeps 50 %."},
      {"Reverse Time (s), typed", "SetReverseParams", [&] { TypeAndEnter(Base(), "44"); }, [&] { return Text(Base()); },
       "25", reverseSaid},
      {" + Random:, typed", "SetReverseParams", [&] { TypeAndEnter(Random(), "7"); }, [&] { return Text(Random()); },
       "34", reverseSaid},
      {"the mode, a key on the choice", "SetMode", [&] { KeyOn(panel_->GetModeChoiceForTesting(), XK_Up); },
       [&] { return std::to_string(panel_->GetModeChoiceForTesting()->GetSelection()); }, "1",
       "The 5790 did not take the mode: it keeps PC Control."},
      {"Auto, clicked", "SetRandomReverse",
       [&] { ASSERT_TRUE(jex::test::ClickByHand(DirectionButton(Panel::kAutoId))); }, direction,
       std::to_string(Panel::kClockwiseId), directionSaid},
      {"Counter Clockwise, clicked", "SetMotorDirection",
       [&] { ASSERT_TRUE(jex::test::ClickByHand(DirectionButton(Panel::kCounterClockwiseId))); }, direction,
       std::to_string(Panel::kClockwiseId), directionSaid},
      {"Set ID, clicked", "SetIDCommand",
       [&] {
         TypeAndEnter(panel_->GetUnitIdSpinForTesting(), "7");
         ASSERT_TRUE(jex::test::ClickByHand(panel_->FindWindow(Panel::kSetIdId)));
       },
       [&] { return Text(panel_->GetUnitIdSpinForTesting()); }, "3", "The 5790 did not take the unit ID: it keeps 3."},
  };
  const podsim::Emulated5790::Motor held = Motor();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int sent = emulated_.pod().CountReceived(row.command);
    emulated_.pod().RefuseNext(row.command, -1);
    ASSERT_NO_FATAL_FAILURE(row.act());
    Settle();
    EXPECT_GT(emulated_.pod().CountReceived(row.command), sent) << "nothing was sent";
    // The next tick changes nothing of it either.
    ASSERT_TRUE(WaitUntil([&] { return !panel_->IsRefreshPendingForTesting(); }));
    jex::test::PumpEvents();
    EXPECT_EQ(row.shown(), row.held);
    EXPECT_EQ(Status(), row.said);
    emulated_.pod().RefuseNext(row.command, 0);
    EXPECT_EQ(Motor(), held);
  }
  // The next command taken ends what was said.
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Left));
  Settle();
  EXPECT_NE(Motor().speed, 50);
  EXPECT_EQ(Status(), "");
}

// "Set ID" not taken while the user types another ID: the outcome leaves
// what is typed as it is (the status line says what was not taken), and
// Escape takes it back to the ID the unit holds, sending nothing.
TEST_F(NotTakenTest, ASetIdNotTakenLeavesWhatIsTypedMeanwhileAndEscapeTakesItBack) {
  wxSpinCtrl* id = panel_->GetUnitIdSpinForTesting();
  unit_->GetPacketEngine()->retries = 0;
  emulated_.pod().RefuseNext("SetIDCommand", -1);
  ASSERT_NO_FATAL_FAILURE(TypeAndEnter(id, "5"));
  HoldTheNextSend();
  ASSERT_TRUE(jex::test::ClickByHand(panel_->FindWindow(Panel::kSetIdId)));
  ASSERT_TRUE(WaitUntil([&] { return TheSendIsHeld(); }));
  ASSERT_TRUE(jex::test::ClickIntoText(id));
  for (unsigned long key : {XK_End, XK_BackSpace, XK_9}) ASSERT_TRUE(jex::test::KeyInto(id, key));
  ASSERT_EQ(Text(id), "9");
  LetTheSendGo();
  ASSERT_TRUE(emulated_.pod().WaitForReceived("SetIDCommand", 1, std::chrono::seconds(60)));
  Settle();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !Status().empty(); }));
  EXPECT_EQ(Status(), "The 5790 did not take the unit ID 5.");
  EXPECT_EQ(Text(id), "9") << "the refusal wrote over what is typed";
  ASSERT_TRUE(jex::test::KeyInto(id, XK_Escape));
  EXPECT_EQ(Text(id), "0");
  Settle();
  EXPECT_EQ(emulated_.pod().CountReceived("SetIDCommand"), 1);
  emulated_.pod().RefuseNext("SetIDCommand", 0);
}

// What the unit's yoked unit did not take is said on the status line,
// naming the yoked unit, never in a box.
TEST_F(NotTakenTest, WhatTheYokedUnitDidNotTakeIsSaidOnTheStatusLine) {
  Emulated5790Unit emuYoked;
  PodDevicePtr<Rotavex> yoked = MakePodDevice<Rotavex>(OpenFtdi(emuYoked.usb, Rotavex::kBaudRate));
  Shorten(*yoked, jex::test::kReplyWaitMs);
  jex::test::MessageBoxRecorder boxes;
  ASSERT_TRUE(unit_->SetYokedUnit(yoked.get(), false));
  // The yoking ends with the motor state: asked after it, the yoked unit has
  // answered all of it.
  ASSERT_TRUE(emuYoked.pod().WaitForReceived("SetMotorState", 1, std::chrono::seconds(30)));
  uint16_t speed = 0;
  ASSERT_EQ(yoked->GetMotorSpeed(&speed), kPodOk);
  ASSERT_EQ(speed, 50);
  yoked->GetPacketEngine()->replyTimeout = 50;
  emuYoked.pod().RefuseNext("SetMotorSpeed", -1);
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Left));
  Settle();
  EXPECT_TRUE(jex::test::PumpUntil([&] {
    return Status().starts_with("The yoked 5790 (" + emuYoked.serial + ") did not take the speed " +
                                std::to_string(Motor().speed) + " %:");
  })) << Status();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().message;
  ASSERT_TRUE(unit_->SetYokedUnit(nullptr, false));
}

// A report from the unit's own keys while a speed is on its way is what the
// unit holds: the speed it did not take gives way to it.
TEST_F(NotTakenTest, ASpeedReportedWhileOneIsNotTakenIsWhatShows) {
  unit_->GetPacketEngine()->retries = 0;
  emulated_.pod().RefuseNext("SetMotorSpeed", -1);
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Left));
  ASSERT_TRUE(emulated_.pod().WaitForReceived("SetMotorSpeed", 1, std::chrono::seconds(60)));
  emulated_.unit->UserSetsMotorSpeed(80);
  ASSERT_TRUE(WaitUntil([&] { return unit_->GetHeld().speed == 80; }));
  Settle();
  emulated_.pod().RefuseNext("SetMotorSpeed", 0);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->IsRefreshPendingForTesting(); }));
  EXPECT_EQ(Slider()->GetValue(), 2);
  EXPECT_EQ(Status(), "The 5790 did not take the speed: it keeps 80 %.");
}

// A slider step the unit does not take, overtaken by one it takes: the
// later one shows, and nothing is said. The panel's worker is held by the
// test until both steps are queued, and between them.
TEST_F(NotTakenTest, ASpeedStepNotTakenAndALaterOneTakenLeavesTheLaterShown) {
  unit_->GetPacketEngine()->retries = 0;
  HoldTheWorker();
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Left));
  const int refused = Slider()->GetValue();
  ASSERT_NE(refused, 5);
  HoldTheWorker();
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Left));
  const int taken = Slider()->GetValue();
  ASSERT_NE(taken, refused);

  // The first step's commands go unanswered; the second's are answered.
  emulated_.pod().RefuseNext("SetMotorSpeed", -1);
  LetTheWorkerGo(0);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return TheWorkerIsHeld(1); }));
  emulated_.pod().RefuseNext("SetMotorSpeed", 0);
  LetTheWorkerGo(1);
  Settle();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->IsRefreshPendingForTesting(); }));
  jex::test::PumpEvents();
  EXPECT_EQ(Motor().speed, 10 * (10 - taken));
  EXPECT_EQ(Slider()->GetValue(), taken);
  EXPECT_EQ(Status(), "");
}

// Steps of the slider on their way one after the other: a step the unit
// takes while a later one waits does not pull the slider back to it, and the
// last step taken is what shows. The panel's worker is held by the test
// between the steps.
TEST_F(NotTakenTest, ASpeedStepTakenWhileALaterOneWaitsLeavesTheLaterShown) {
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Right));
  const int first = Slider()->GetValue();
  HoldTheWorker();
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Right));
  const int second = Slider()->GetValue();
  ASSERT_NE(first, 5);
  ASSERT_NE(second, first);
  // The first step is taken, the second waits behind the test's hold, and
  // the panel has drawn what the unit holds now.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return TheWorkerIsHeld(0); }));
  ASSERT_EQ(Motor().speed, 10 * (10 - first));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->IsRefreshPendingForTesting(); }));
  EXPECT_EQ(Slider()->GetValue(), second) << "pulled back to the step taken before";
  LetTheWorkerGo(0);
  Settle();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->IsRefreshPendingForTesting(); }));
  EXPECT_EQ(Motor().speed, 10 * (10 - second));
  EXPECT_EQ(Slider()->GetValue(), second);
  EXPECT_EQ(panel_->GetSpeed(), Motor().speed);
}

// After a silence the page shows what the unit holds: once the unit answers
// again, what it took meanwhile (worked off, or put back by the watchdog's
// restore after its link came back) is read back and shown, and the status
// line says so in place of what it said before.
class ReadBackTest : public NotTakenTest {
 protected:
  // The link cut while `meanwhile` runs, then back: the watchdog, pinging
  // every 50 ms, reopens it and restores the unit.
  void CutTheLinkForAWhile(std::function<void()> meanwhile) {
    unit_->GetWatchdog()->pingInterval = 50;
    unit_->GetPacketEngine()->retries = 0;
    emulated_.pod().DropLink();
    meanwhile();
    const int restores = emulated_.pod().CountReceived("SetMotorState");
    emulated_.pod().RestoreLink();
    ASSERT_TRUE(emulated_.pod().WaitForReceived("SetMotorState", restores + 1, std::chrono::seconds(60)))
        << "no restore";
  }
  std::string Answers(const std::string& holds) { return "The 5790 answers again: it holds " + holds + "."; }
};

// The read-back's first reading goes unanswered once: a later packet of
// the unit reads it again, and the field shows what it holds. A reading the
// unit never answers: two more read-backs, then none while it answers its
// pings.
TEST_F(ReadBackTest, AReadBackCutShortIsTriedAgainTwiceAtMost) {
  unit_->GetPacketEngine()->retries = 0;
  PodWatchDogThread& watchdog = *unit_->GetWatchdog();
  podsim::EmulatedPod& pod = emulated_.pod();
  // Typed while the unit stalls (its pings unanswered too few times for a
  // reconnection); worked off once it goes on, and then pinged often, so
  // that a read-back asked again comes soon.
  const auto typeWhileHeld = [&](const std::string& seconds) {
    watchdog.pingInterval = 2000;
    pod.Hold(true);
    ASSERT_NO_FATAL_FAILURE(TypeAndEnter(Base(), seconds));
    Settle();
    watchdog.pingInterval = 50;
  };
  ASSERT_NO_FATAL_FAILURE(typeWhileHeld("44"));
  ASSERT_EQ(Text(Base()), "25");
  ASSERT_EQ(Status(), "The 5790 did not take the reverse time: it keeps 25 s + 34 s.");
  pod.RefuseNext("GetMotorSpeed");  // the read-back's first reading
  int reads = pod.CountReceived("GetMotorSpeed");
  pod.Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return Motor().reverseBase == 44; }));
  EXPECT_TRUE(jex::test::PumpUntil([&] { return Text(Base()) == "44"; })) << "not read again";
  EXPECT_EQ(pod.CountReceived("GetMotorSpeed"), reads + 2);
  EXPECT_EQ(Status(), Answers("PC Control, motor off at 50 %, Clockwise, reverse time 44 s + 34 s"));

  ASSERT_NO_FATAL_FAILURE(typeWhileHeld("45"));
  unit_->GetPacketEngine()->replyTimeout = 100;
  pod.RefuseNext("GetMotorSpeed", -1);
  reads = pod.CountReceived("GetMotorSpeed");
  pod.Hold(false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return pod.CountReceived("GetMotorSpeed") == reads + 3; }));
  unit_->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  // The third read-back has waited out its reading: a fourth would go now.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->GetProcedures().IsQuietlyPending(); }));
  EXPECT_EQ(Status(),
            "The 5790 answers again, but its speed, mode, reverse time, direction and motor state could not be read.");
  ASSERT_NO_FATAL_FAILURE(unitgui::AllAskedSoFar(panel_->GetProcedures(), *unit_, pod));
  EXPECT_EQ(pod.CountReceived("GetMotorSpeed"), reads + 3);
  pod.RefuseNext("GetMotorSpeed", 0);
}

// After a cut link the read-back waits its turn while the user moves the
// slider to 100 %, inside the restore's pause (the restore held by the test
// once its state went out): the unit takes 100 % and keeps it once the
// restore is done, the slider shows it, the button what the restore put
// back, and the status line says nothing of the read-back, which read the
// unit before the slider's step went.
TEST_F(ReadBackTest, AReadBackSaysNothingOverACommandGivenAfterIt) {
  RestoreGate restore(*unit_);
  ASSERT_NO_FATAL_FAILURE(CutTheLinkForAWhile([&] {
    ASSERT_TRUE(jex::test::ClickByHand(panel_->GetMotorButtonForTesting()));
    Settle();
    HoldTheWorker();
  }));
  ASSERT_TRUE(WaitUntil([&] { return restore.Reached(); })) << "the restore did not pause";
  ASSERT_TRUE(jex::test::PumpUntil([&] { return panel_->GetProcedures().IsQuietlyPending(); }))
      << "no read-back asked for";
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Home));  // the slider's first value: 100 %
  LetTheWorkerGo(0);
  Settle();
  ASSERT_EQ(Motor().speed, 100) << "the slider's step was not taken in the restore's pause";
  restore.Open();
  ASSERT_TRUE(WaitUntil([&] { return restore.Done() == 1; })) << "the restore did not end";
  // Answered, a Ping shows that the unit handled everything the restore sent.
  ASSERT_EQ(unit_->Query("Ping"), kPodOk);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->GetProcedures().IsQuietlyPending(); }));
  EXPECT_EQ(Motor().speed, 100);
  EXPECT_EQ(Slider()->GetValue(), 0);
  EXPECT_TRUE(jex::test::PumpUntil([&] { return ButtonLabel() == "Turn Off"; }));
  EXPECT_EQ(Status(), "");
}

// "Turn On" with the link cut goes nowhere; the restore once it is back
// sends the state kept, and the unit runs: the button offers "Turn Off".
TEST_F(ReadBackTest, AMotorStateARestoreSendsIsShownOnceTheUnitRuns) {
  ASSERT_EQ(ButtonLabel(), "Turn On");
  ASSERT_NO_FATAL_FAILURE(CutTheLinkForAWhile([&] {
    ASSERT_TRUE(jex::test::ClickByHand(panel_->GetMotorButtonForTesting()));
    Settle();
    EXPECT_EQ(ButtonLabel(), "Turn On");
  }));
  ASSERT_TRUE(WaitUntil([&] { return Motor().state == 1; })) << "the restore did not run the motor";
  ASSERT_TRUE(jex::test::PumpUntil([&] { return ButtonLabel() == "Turn Off"; }));
  EXPECT_EQ(Status(), Answers("PC Control, motor on at 50 %, Clockwise, reverse time 25 s + 34 s"));
}

// The slider at 0 % (taken), then a silence: the restore puts the last
// speed above 0 back, and the slider shows it.
TEST_F(ReadBackTest, TheSpeedARestorePutsBackIsShown) {
  ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_End));  // the slider's last value: 0 %
  Settle();
  ASSERT_EQ(Motor().speed, 0);
  ASSERT_EQ(Slider()->GetValue(), 10);
  ASSERT_NO_FATAL_FAILURE(CutTheLinkForAWhile([] {}));
  ASSERT_TRUE(WaitUntil([&] { return Motor().speed == 50; })) << "the restore did not send the last speed";
  ASSERT_TRUE(jex::test::PumpUntil([&] { return Slider()->GetValue() == 5; }));
  EXPECT_EQ(panel_->GetSpeed(), 50);
  EXPECT_EQ(Status(), Answers("PC Control, motor off at 50 %, Clockwise, reverse time 25 s + 34 s"));
}

// A reverse time the stalled unit did not answer, worked off once it goes
// on: the field shows what it holds, and no note says otherwise. What the
// user is typing into the other field meanwhile stays as typed.
TEST_F(ReadBackTest, AReverseTimeTheUnitWorkedOffIsShownAndWhatIsTypedStays) {
  unit_->GetPacketEngine()->retries = 0;
  emulated_.pod().Hold(true);
  ASSERT_NO_FATAL_FAILURE(TypeAndEnter(Base(), "44"));
  Settle();
  ASSERT_EQ(Text(Base()), "25");
  ASSERT_EQ(Status(), "The 5790 did not take the reverse time: it keeps 25 s + 34 s.");
  // Typed, not taken.
  ASSERT_TRUE(jex::test::ClickIntoText(Random()));
  ASSERT_TRUE(jex::test::KeyInto(Random(), XK_End));
  ASSERT_TRUE(jex::test::KeyInto(Random(), XK_BackSpace));
  ASSERT_TRUE(jex::test::KeyInto(Random(), XK_BackSpace));
  ASSERT_TRUE(jex::test::KeyInto(Random(), XK_7));
  const int reads = emulated_.pod().CountReceived("GetReverseParams");
  emulated_.pod().Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return Motor().reverseBase == 44; }));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return emulated_.pod().CountReceived("GetReverseParams") > reads; }))
      << "not read back";
  ASSERT_TRUE(jex::test::PumpUntil([&] { return Text(Base()) == "44"; }));
  EXPECT_EQ(Text(Random()), "7");
  EXPECT_EQ(Status(), Answers("PC Control, motor off at 50 %, Clockwise, reverse time 44 s + 34 s"));
  EXPECT_EQ(Motor().reverseMax, 34) << "nothing but readings was sent";
}

// The unit held while "Turn On" or the slider's step to 100 % goes out
// (not answered), then let go with a reading of the read-back refused: it
// takes what it was sent. Refused for good, the note names as held only
// what was read and says what could not be read, and the control not read
// keeps what it showed; refused once, the read-back tried again comes to
// what the unit holds and says so, even where that is what the read-back
// cut short had read.
TEST_F(ReadBackTest, AReadBackCutShortSaysAsHeldOnlyWhatItRead) {
  PodWatchDogThread& watchdog = *unit_->GetWatchdog();
  AsyncPod& engine = *unit_->GetPacketEngine();
  podsim::EmulatedPod& pod = emulated_.pod();
  engine.retries = 0;
  const podsim::Emulated5790::Motor held = Motor();
  struct Row {
    const char* name;
    bool turnOn, step;    // what goes out while the unit is held
    const char* refused;  // the reading
    int refusals;         // -1: for good
    int reads;            // of it, once the last read-back is done
    const char* button;
    std::string said;
  };
  const std::string answers = "The 5790 answers again: it holds ";
  const Row rows[] = {
      {"Turn On and 100 %, the motor state refused for good", true, true, "GetMotorState", -1, 3, "Turn On",
       answers + "PC Control at 100 %, Clockwise, reverse time 25 s + 34 s; its motor state could not be read."},
      {"Turn On, the motor state refused for good", true, false, "GetMotorState", -1, 3, "Turn On",
       answers + "PC Control at 50 %, Clockwise, reverse time 25 s + 34 s; its motor state could not be read."},
      {"Turn On and 100 %, the speed refused once", true, true, "GetMotorSpeed", 1, 2, "Turn Off",
       answers + "PC Control, motor on at 100 %, Clockwise, reverse time 25 s + 34 s."},
      {"100 %, the motor state refused once", false, true, "GetMotorState", 1, 2, "Turn On",
       answers + "PC Control, motor off at 100 %, Clockwise, reverse time 25 s + 34 s."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Pinged seldom while held (too few pings unanswered for a reconnection),
    // often once let go, so that a read-back asked again comes soon.
    watchdog.pingInterval = 2000;
    engine.replyTimeout = 300;
    pod.Hold(true);
    if (row.turnOn) {
      ASSERT_TRUE(jex::test::ClickByHand(panel_->GetMotorButtonForTesting()));
    }
    if (row.step) {
      ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Home));  // the slider's first value: 100 %
    }
    Settle();
    engine.replyTimeout = jex::test::kReplyWaitMs;
    pod.RefuseNext(row.refused, row.refusals);
    const int reads = pod.CountReceived(row.refused);
    watchdog.pingInterval = 50;
    pod.Hold(false);
    ASSERT_TRUE(
        WaitUntil([&] { return Motor().state == (row.turnOn ? 1 : 0) && Motor().speed == (row.step ? 100 : 50); }));
    EXPECT_TRUE(jex::test::PumpUntil([&] {
      return pod.CountReceived(row.refused) == reads + row.reads && !panel_->GetProcedures().IsQuietlyPending();
    }));
    EXPECT_EQ(Status(), row.said);
    EXPECT_EQ(ButtonLabel(), row.button);
    EXPECT_EQ(Slider()->GetValue(), row.step ? 0 : 5);

    // The unit as before, read afresh.
    pod.RefuseNext(row.refused, 0);
    emulated_.unit->SetMotor(held);
    panel_->SetDevice(unit_.get());
    Settle();
    ASSERT_TRUE(jex::test::PumpUntil([&] { return ButtonLabel() == "Turn On" && Slider()->GetValue() == 5; }));
  }
}

// "Turn On" with a yoked unit and the leader's link cut: neither animal's
// motor runs, and the page says the 5790 did not take it (the yoke has sent
// all it was handed before the yoked unit is looked at). Once the link is
// back, the leader's restore runs both, and the page shows it.
TEST_F(ReadBackTest, AMotorClickTheLeaderDidNotTakeLeavesTheYokedUnitAsItWas) {
  Emulated5790Unit emuYoked;
  PodDevicePtr<Rotavex> yoked = MakePodDevice<Rotavex>(OpenFtdi(emuYoked.usb, Rotavex::kBaudRate));
  Shorten(*yoked, jex::test::kReplyWaitMs);
  ASSERT_TRUE(unit_->SetYokedUnit(yoked.get(), false));
  ASSERT_TRUE(emuYoked.pod().WaitForReceived("SetMotorState", 1, std::chrono::seconds(30)));
  ASSERT_TRUE(WaitUntil([&] { return unit_->IsYokeIdleForTesting(); }));
  ASSERT_EQ(ButtonLabel(), "Turn On");
  ASSERT_NO_FATAL_FAILURE(CutTheLinkForAWhile([&] {
    // Known as cut: what is asked now is not sent.
    ASSERT_TRUE(WaitUntil([&] { return !unit_->GetConnection()->IsConnected(); }));
    ASSERT_TRUE(jex::test::ClickByHand(panel_->GetMotorButtonForTesting()));
    Settle();
    EXPECT_EQ(Status(), "The 5790 did not take the motor on: it keeps the motor off.");
    EXPECT_EQ(ButtonLabel(), "Turn On");
    ASSERT_TRUE(WaitUntil([&] { return unit_->IsYokeIdleForTesting(); }));
    EXPECT_EQ(emuYoked.unit->GetMotor().state, 0) << "the yoked animal's motor runs, its leader's not";
    EXPECT_EQ(Motor().state, 0);
  }));
  EXPECT_TRUE(WaitUntil([&] { return Motor().state == 1 && emuYoked.unit->GetMotor().state == 1; }))
      << "the restore did not run both";
  EXPECT_TRUE(jex::test::PumpUntil([&] { return ButtonLabel() == "Turn Off"; }));
  ASSERT_TRUE(unit_->SetYokedUnit(nullptr, false));
}

// "Turn On" or "Turn Off" that went nowhere says so, as the other controls
// do: the unit held may still take it (of two clicks on their way only the
// last speaks); over the cut link it did not take it, and keeps its state.
// The button shows what the unit holds throughout.
TEST_F(ReadBackTest, TheMotorButtonSaysWhatBecameOfAClickThatWentNowhere) {
  PodWatchDogThread& watchdog = *unit_->GetWatchdog();
  AsyncPod& engine = *unit_->GetPacketEngine();
  podsim::EmulatedPod& pod = emulated_.pod();
  engine.retries = 0;
  const auto held = [&] {
    watchdog.pingInterval = 2000;
    engine.replyTimeout = 300;
    pod.Hold(true);
  };
  const auto letGo = [&] {
    engine.replyTimeout = jex::test::kReplyWaitMs;
    watchdog.pingInterval = 50;
    pod.Hold(false);
  };
  struct Row {
    const char* name;
    int clicks;
    std::function<void()> silence, back;
    std::string said;
    const char* button;  // once the unit answers again
  };
  const Row rows[] = {
      {"held, Turn On", 1, held, letGo, "The 5790 did not answer in time: it may still take the motor on.", "Turn Off"},
      {"held, Turn Off clicked twice", 2, held, letGo,
       "The 5790 did not answer in time: it may still take the motor off.", "Turn On"},
      {"the link cut, Turn On", 1,
       [&] {
         watchdog.pingInterval = 50;
         pod.DropLink();
         // Known as cut: what is asked now is not sent.
         ASSERT_TRUE(WaitUntil([&] { return !unit_->GetConnection()->IsConnected(); }));
       },
       [&] {
         const int restores = pod.CountReceived("SetMotorState");
         pod.RestoreLink();
         ASSERT_TRUE(pod.WaitForReceived("SetMotorState", restores + 1, std::chrono::seconds(60))) << "no restore";
       },
       "The 5790 did not take the motor on: it keeps the motor off.", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const wxString shown = ButtonLabel();
    ASSERT_NO_FATAL_FAILURE(row.silence());
    for (int click = 0; click < row.clicks; ++click)
      ASSERT_TRUE(jex::test::ClickByHand(panel_->GetMotorButtonForTesting()));
    Settle();
    EXPECT_EQ(Status(), row.said);
    EXPECT_EQ(ButtonLabel(), shown);
    ASSERT_NO_FATAL_FAILURE(row.back());
    if (row.button) {
      EXPECT_TRUE(jex::test::PumpUntil([&] { return ButtonLabel() == row.button; }));
    }
  }
}

// After a setting without a known outcome that is not the plan's (a speed
// the unit did not answer, a restore), the plan's page has nothing to read
// back: the unit's pings wake it once at most.
TEST_F(ReadBackTest, ThePlansPageIsWokenOnceAtMostWithNothingToReadBack) {
  const UnitAnswersAgain& plan = panel_->GetDayPanelForTesting()->GetAnswersAgainForTesting();
  podsim::EmulatedPod& pod = emulated_.pod();
  unit_->GetPacketEngine()->retries = 0;
  struct Row {
    const char* name;
    std::function<void()> silence;
  };
  const Row rows[] = {
      {"a speed not answered",
       [&] {
         pod.RefuseNext("SetMotorSpeed");
         ASSERT_NO_FATAL_FAILURE(KeyOn(Slider(), XK_Left));
         Settle();
       }},
      {"a restore",
       [&] {
         const int speeds = pod.CountReceived("SetMotorSpeed");
         ASSERT_NO_FATAL_FAILURE(CutTheLinkForAWhile([] {}));
         // The restore's last send, marked before it went.
         ASSERT_TRUE(pod.WaitForReceived("SetMotorSpeed", speeds + 1, std::chrono::seconds(60)));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    unit_->GetWatchdog()->pingInterval = 50;
    const uint64_t marks = unit_->GetUnconfirmedSends();
    ASSERT_NO_FATAL_FAILURE(row.silence());
    ASSERT_GT(unit_->GetUnconfirmedSends(), marks);
    const uint64_t told = plan.ToldForTesting();
    // A few seconds of pings, each of which could wake it.
    const int pings = pod.CountReceived("Ping");
    ASSERT_TRUE(jex::test::PumpUntil([&] { return pod.CountReceived("Ping") >= pings + 40; }));
    ASSERT_NO_FATAL_FAILURE(unitgui::AllAskedSoFar(panel_->GetDayPanelForTesting()->GetProcedures(), *unit_, pod));
    EXPECT_LE(plan.ToldForTesting() - told, 1u);
  }
}

}  // namespace
