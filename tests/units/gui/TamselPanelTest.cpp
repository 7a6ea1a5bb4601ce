// The acquisition unit's settings panel against an emulated 5730.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/streams/AnalogDataStream.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "support/HandClick.h"
#include "support/ScopedLocale.h"
#include "support/ScreenshotChecks.h"
#include "support/SpinArrows.h"
#include "units/UnitTestSupport.h"
#include "units/gui/PanelFrame.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"

namespace {

using namespace unittest;
using Config = podsim::Emulated5730::Configuration;
using Panel = Tamsel_1740_SettingsPanel;

class TamselPanelTest : public unitgui::PanelFrame {
 protected:
  void SetUp() override {
    PanelFrame::SetUp();
    unit_ = MakePodDevice<Tamsel1740>(OpenFtdi(emulated_.usb, Tamsel1740::kBaudRate));
    Shorten(*unit_, jex::test::kReplyWaitMs);
    panel_ = new Panel(frame_);
    frame_->Layout();
  }
  void TearDown() override {
    panel_->SetDevice(nullptr);
    unit_.reset();
    PanelFrame::TearDown();
  }

  // What the panel started on the unit is done and shown.
  static void Settle(Panel* panel) {
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel->IsBusy(); }, 30000));
  }
  // The settings shown sent as the panel sends them, and the unit's answer awaited.
  static bool Apply(Panel* panel, wxString* error = nullptr) {
    std::optional<bool> taken;
    wxString why;
    const auto done = [&](bool applied, const wxString& said) {
      taken = applied;
      why = said;
    };
    if (!panel->ApplySettings(done, error)) return false;
    Settle(panel);
    if (error && taken == false) *error = why;
    return taken.value_or(false);
  }
  // The unit holding falling-edge events and its output on, shown by the
  // panel; a command it does not answer fails after one reply time-out.
  void ShowFallEventsAndOutputOn() {
    ASSERT_EQ(unit_->EnableTTLEvents(2), kPodOk);
    ASSERT_EQ(unit_->SetTTLOut(true), kPodOk);
    panel_->SetDevice(unit_.get());
    Settle(panel_);
    frame_->Raise();
    unit_->GetPacketEngine()->retries = 0;
  }
  double StreamGain(const char* name) {
    return dynamic_cast<AnalogDataStream*>(unit_->FindStream(name))->GetAnalogProperties().gain;
  }
  double StreamRate(const char* name) { return unit_->FindStream(name)->GetSampleRate(); }
  int SetConfigCount() { return emulated_.pod().CountReceived("SetConfig"); }
  static wxString Text(wxFloatSpinCtrl* spin) { return spin->GetTextCtrl()->GetValue(); }

  Emulated5730Unit emulated_;
  PodDevicePtr<Tamsel1740> unit_;
  Panel* panel_ = nullptr;
};

TEST_F(TamselPanelTest, WithoutUnitItIsDisabled) {
  EXPECT_FALSE(panel_->IsEnabled());
  EXPECT_EQ(panel_->GetFirmwareTextForTesting()->GetLabel(), "?.?.?");
  EXPECT_EQ(panel_->GetName(), "Tamsel_1740_SettingsPanel");
  EXPECT_EQ(panel_->GetNameBoxForTesting(2)->GetValue(), "EMG");
  EXPECT_EQ(Text(panel_->GetPreampGainSpinForTesting()), "100.000");
  EXPECT_FALSE(Apply(panel_));
}

TEST_F(TamselPanelTest, ShowsTheUnitRoundedUpAndSendsWhatItShows) {
  ASSERT_EQ(unit_->SetConfig(3950, 3, 1040, 0, 400), kPodOk);
  const int before = SetConfigCount();
  panel_->SetDevice(unit_.get());
  Settle(panel_);

  EXPECT_TRUE(panel_->IsEnabled());
  EXPECT_EQ(Text(panel_->GetEegLowpassSpinForTesting()), "40.000");
  EXPECT_EQ(Text(panel_->GetEmgLowpassSpinForTesting()), "11.000");
  EXPECT_EQ(panel_->GetEegGainBoxForTesting()->GetSelection(), 3);
  EXPECT_EQ(panel_->GetEmgGainBoxForTesting()->GetSelection(), 0);
  EXPECT_EQ(panel_->GetSampleRateBoxForTesting()->GetValue(), "400");
  EXPECT_EQ(panel_->GetNameBoxForTesting(0)->GetValue(), "EEG1");
  EXPECT_NE(panel_->GetFirmwareTextForTesting()->GetLabel(), "?.?.?");
  // Attaching sent the configuration as shown, once.
  EXPECT_EQ(SetConfigCount(), before + 1);
  EXPECT_EQ(emulated_.unit->GetConfiguration(), (Config{4000, 3, 1100, 0, 400}));
  // Gain code 3 is the step 5: 5 x 100 x 50.78.
  EXPECT_DOUBLE_EQ(StreamGain("EEG1"), 25390.0);
  EXPECT_DOUBLE_EQ(StreamGain("EEG2"), 25390.0);
  EXPECT_DOUBLE_EQ(StreamGain("EMG"), 5078.0);
  // Every number shows whole, the largest of each range too.
  EXPECT_TRUE(jex::test::TextFieldsFit(panel_));
  for (wxFloatSpinCtrl* spin : {panel_->GetEegLowpassSpinForTesting(), panel_->GetEmgLowpassSpinForTesting(),
                                panel_->GetPreampGainSpinForTesting()}) {
    wxTextCtrl* text = spin->GetTextCtrl();
    EXPECT_GE(text->GetSize().x, text->GetSizeFromTextSize(text->GetTextExtent(spin->GetWidestText()).x).x)
        << spin->GetWidestText();
  }
  const std::string path = jex::test::SaveScreenshot(frame_, "tamsel_1740_settings_panel");
  EXPECT_TRUE(jex::test::IsPictureOf(path, frame_));
}

// The filter's arrows clicked as a hand clicks them: each click steps the
// corner once, and each of its two notices sends the stepped corner.
TEST_F(TamselPanelTest, EachClickOnTheFilterArrowsSendsTheSteppedCornerTwice) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  wxFloatSpinCtrl* filter = panel_->GetEegLowpassSpinForTesting();
  ASSERT_EQ(Text(filter), "40.000");
  ASSERT_TRUE(frame_->GetScreenRect().Contains(filter->GetSpinButton()->GetScreenRect()))
      << "the arrows are out of sight";
  struct Click {
    int direction;  // "+" or "-"
    const char* text;
    int64_t sent;  // hundredths of a hertz
  };
  const Click clicks[] = {{1, "41.000", 4100}, {1, "42.000", 4200}, {-1, "41.000", 4100}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.text);
    emulated_.pod().ClearReceived();
    // A click held past the repeat delay sent its corners: they are let go.
    ASSERT_TRUE(jex::test::ClickArrow(filter, click.direction, {.takeBack = [&] {
                                        Settle(panel_);
                                        emulated_.pod().ClearReceived();
                                      }}));
    Settle(panel_);
    EXPECT_EQ(Text(filter).ToStdString(), click.text);
    const std::vector<std::vector<podsim::SimValue>> sent = emulated_.pod().ReceivedValues("SetConfig");
    ASSERT_EQ(sent.size(), 2u);
    for (const std::vector<podsim::SimValue>& values : sent) EXPECT_EQ(values.at(0).integer, click.sent);
  }
  EXPECT_EQ(emulated_.unit->GetConfiguration().eegLowpass, 4100);
}

// Under the C locale a stream name typed beyond ASCII reaches the unit as
// typed (UTF-8) and is shown again when the panel is attached anew.
TEST_F(TamselPanelTest, AStreamNameBeyondAsciiSurvivesTheCLocale) {
  panel_->SetDevice(unit_.get());
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  const std::string name = "EEG é µV";
  panel_->GetNameBoxForTesting(0)->SetValue(wxString::FromUTF8(name));
  EXPECT_EQ(unit_->GetStreamName(0), name);
  panel_->SetDevice(nullptr);
  panel_->GetNameBoxForTesting(0)->ChangeValue("");
  panel_->SetDevice(unit_.get());
  EXPECT_EQ(panel_->GetNameBoxForTesting(0)->GetValue(), wxString::FromUTF8(name));
}

TEST_F(TamselPanelTest, ListChangesApplyAtOnceTypedRateAndPreampGainOnlyAtTheNextApply) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  const int attached = SetConfigCount();

  // A typed rate and a new preamplifier gain send nothing by themselves.
  panel_->GetSampleRateBoxForTesting()->ChangeValue("600");
  panel_->GetPreampGainSpinForTesting()->SetValue(50.0);
  jex::widgets::PostChange(panel_->GetPreampGainSpinForTesting(), wxEVT_COMMAND_FLOATSPIN_UPDATED);
  Settle(panel_);
  EXPECT_EQ(SetConfigCount(), attached);
  EXPECT_DOUBLE_EQ(StreamGain("EEG1"), 5078.0);

  // A low-pass change applies everything shown: 40.3 Hz goes out as 4030.
  panel_->GetEegLowpassSpinForTesting()->SetValue(40.3);
  jex::widgets::PostChange(panel_->GetEegLowpassSpinForTesting(), wxEVT_COMMAND_FLOATSPIN_UPDATED);
  Settle(panel_);
  EXPECT_EQ(SetConfigCount(), attached + 1);
  EXPECT_EQ(emulated_.unit->GetConfiguration().eegLowpass, 4030);
  EXPECT_EQ(emulated_.unit->GetConfiguration().sampleRate, 600);
  EXPECT_DOUBLE_EQ(StreamRate("EEG1"), 600);
  EXPECT_DOUBLE_EQ(StreamRate("EMG"), 600);
  EXPECT_DOUBLE_EQ(StreamGain("EEG1"), 1 * 50.0 * 50.78);

  // A gain step from its list applies at once too.
  panel_->GetEmgGainBoxForTesting()->SetSelection(7);
  Fire(panel_->GetEmgGainBoxForTesting(), wxEVT_COMBOBOX, 7);
  Settle(panel_);
  EXPECT_EQ(emulated_.unit->GetConfiguration().emgGain, 7);
  EXPECT_DOUBLE_EQ(StreamGain("EMG"), 20 * 50.0 * 50.78);
}

TEST_F(TamselPanelTest, ASecondPanelScalesWithThePreampGainTheFirstApplied) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  panel_->GetPreampGainSpinForTesting()->SetValue(33.3);
  ASSERT_TRUE(Apply(panel_));
  const double scaled = StreamGain("EEG1");
  EXPECT_NEAR(scaled, 33.3 * 50.78, 1e-3);
  panel_->SetDevice(nullptr);

  // The unit handed to another panel (whose own spin says 100) keeps its scaling.
  auto* other = new Panel(frame_);
  other->SetDevice(unit_.get());
  Settle(other);
  EXPECT_EQ(Text(other->GetPreampGainSpinForTesting()), "33.300");
  EXPECT_DOUBLE_EQ(StreamGain("EEG1"), scaled);
  other->SetDevice(nullptr);
}

TEST_F(TamselPanelTest, RefusesUnsoundInputBeforeItReachesTheUnit) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  const int attached = SetConfigCount();
  const Config kept = emulated_.unit->GetConfiguration();
  struct Case {
    const char* what;
    const char* rate;
    double preamp;
    int eegGain;
  };
  const Case cases[] = {
      {"rate not in the list", "500", 100, 0},      {"rate 0", "0", 100, 0},
      {"rate not a number", "fast", 100, 0},        {"preamplifier gain 0", "400", 0, 0},
      {"negative preamplifier gain", "400", -3, 0}, {"no gain step", "400", 100, wxNOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel_->GetSampleRateBoxForTesting()->ChangeValue(c.rate);
    panel_->GetPreampGainSpinForTesting()->SetValue(c.preamp);
    panel_->GetEegGainBoxForTesting()->SetSelection(c.eegGain);
    wxString error;
    EXPECT_FALSE(Apply(panel_, &error));
    EXPECT_FALSE(error.empty());
    // Through the controls the user is told.
    jex::test::MessageBoxRecorder boxes;
    jex::widgets::PostChange(panel_->GetEmgLowpassSpinForTesting(), wxEVT_COMMAND_FLOATSPIN_UPDATED);
    Settle(panel_);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, error);
  }
  EXPECT_EQ(SetConfigCount(), attached);
  EXPECT_EQ(emulated_.unit->GetConfiguration(), kept);
  EXPECT_DOUBLE_EQ(StreamGain("EEG1"), 5078.0);
}

TEST_F(TamselPanelTest, StreamsKeepTheirScalingWhenTheUnitRefuses) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  panel_->GetEegGainBoxForTesting()->SetSelection(4);
  emulated_.unit->SetSilent(true);
  unit_->GetPacketEngine()->replyTimeout = 20;
  wxString error;
  EXPECT_FALSE(Apply(panel_, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_DOUBLE_EQ(StreamGain("EEG1"), 5078.0);
}

TEST_F(TamselPanelTest, TtlBoxesAndChannelNames) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  wxCheckBox* rise = panel_->GetTtlRiseBoxForTesting();
  wxCheckBox* fall = panel_->GetTtlFallBoxForTesting();
  rise->SetValue(true);
  Fire(rise, wxEVT_CHECKBOX, 1);
  Settle(panel_);
  fall->SetValue(true);
  Fire(fall, wxEVT_CHECKBOX, 1);
  Settle(panel_);
  EXPECT_EQ(emulated_.unit->GetEnabledTtlEvents(), 3);
  rise->SetValue(false);
  Fire(rise, wxEVT_CHECKBOX, 0);
  Settle(panel_);
  EXPECT_EQ(emulated_.unit->GetEnabledTtlEvents(), 2);

  panel_->GetTtlOutBoxForTesting()->SetValue(true);
  Fire(panel_->GetTtlOutBoxForTesting(), wxEVT_CHECKBOX, 1);
  Settle(panel_);
  EXPECT_TRUE(emulated_.unit->GetTtlOut());

  panel_->GetNameBoxForTesting(1)->SetValue("Frontal");
  EXPECT_EQ(unit_->GetStreamName(1), "Frontal");
  // The panel still finds the stream under its first name.
  panel_->GetEegGainBoxForTesting()->SetSelection(1);
  ASSERT_TRUE(Apply(panel_));
  EXPECT_DOUBLE_EQ(StreamGain("EEG2"), 2 * 100 * 50.78);

  // A second panel shows what the unit holds.
  auto* other = new Panel(frame_);
  other->SetDevice(unit_.get());
  Settle(other);
  EXPECT_TRUE(other->GetTtlFallBoxForTesting()->GetValue());
  EXPECT_FALSE(other->GetTtlRiseBoxForTesting()->GetValue());
  EXPECT_TRUE(other->GetTtlOutBoxForTesting()->GetValue());
  EXPECT_EQ(other->GetNameBoxForTesting(1)->GetValue(), "Frontal");
  other->SetDevice(nullptr);
}

// A TTL box clicked through the X server whose command the unit does not
// answer shows again what the unit holds (falling-edge events and the
// output on), and the status line says what was not taken.
TEST_F(TamselPanelTest, ATtlSettingTheUnitDoesNotAnswerShowsAgainWhatItHolds) {
  ASSERT_NO_FATAL_FAILURE(ShowFallEventsAndOutputOn());
  wxCheckBox* rise = panel_->GetTtlRiseBoxForTesting();
  wxCheckBox* fall = panel_->GetTtlFallBoxForTesting();
  wxCheckBox* out = panel_->GetTtlOutBoxForTesting();
  const std::string eventsSaid = "The 5730 did not take the TTL events: it keeps rise off, fall on.";
  struct Row {
    const char* name;
    wxCheckBox* box;
    const char* command;  // the unit does not answer it
    std::string said;
  };
  const Row rows[] = {
      {"Enable TTL Rise Event", rise, "EnableTTLEvents", eventsSaid},
      {"Enable TTL Fall Event", fall, "EnableTTLEvents", eventsSaid},
      {"TTL Out", out, "SetTTLOut", "The 5730 did not take the TTL output: it stays on."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const bool held = row.box->GetValue();
    const int sent = emulated_.pod().CountReceived(row.command);
    emulated_.pod().RefuseNext(row.command, -1);
    ASSERT_TRUE(jex::test::ClickByHand(row.box));
    Settle(panel_);
    EXPECT_GT(emulated_.pod().CountReceived(row.command), sent) << "nothing was sent";
    EXPECT_EQ(row.box->GetValue(), held);
    EXPECT_FALSE(rise->GetValue());
    EXPECT_TRUE(fall->GetValue());
    EXPECT_TRUE(out->GetValue());
    EXPECT_EQ(panel_->GetProcedures().GetStatusLine()->GetLabel().utf8_string(), row.said);
    emulated_.pod().RefuseNext(row.command, 0);
    EXPECT_EQ(emulated_.unit->GetEnabledTtlEvents(), 2);
    EXPECT_TRUE(emulated_.unit->GetTtlOut());
  }
  // The next command taken shows, and ends what was said.
  ASSERT_TRUE(jex::test::ClickByHand(rise));
  Settle(panel_);
  EXPECT_TRUE(rise->GetValue());
  EXPECT_EQ(emulated_.unit->GetEnabledTtlEvents(), 3);
  EXPECT_EQ(panel_->GetProcedures().GetStatusLine()->GetLabel(), "");
}

// TTL settings the stalled unit did not answer, worked off once it goes on:
// once it answers again the boxes show what it holds, and the status line
// says so in place of "did not take".
TEST_F(TamselPanelTest, TtlSettingsTheUnitWorkedOffAreShownOnceItAnswersAgain) {
  ASSERT_NO_FATAL_FAILURE(ShowFallEventsAndOutputOn());
  wxCheckBox* rise = panel_->GetTtlRiseBoxForTesting();
  wxCheckBox* out = panel_->GetTtlOutBoxForTesting();
  wxStaticText* status = panel_->GetProcedures().GetStatusLine();
  emulated_.pod().Hold(true);
  ASSERT_TRUE(jex::test::ClickByHand(rise));
  ASSERT_TRUE(jex::test::ClickByHand(out));
  Settle(panel_);
  ASSERT_FALSE(rise->GetValue());
  ASSERT_TRUE(out->GetValue());
  ASSERT_EQ(status->GetLabel(),
            "The 5730 did not take the TTL events: it keeps rise off, fall on. "
            "The 5730 did not take the TTL output: it stays on.");
  const int reads = emulated_.pod().CountReceived("GetTTLOut");
  emulated_.pod().Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return emulated_.unit->GetEnabledTtlEvents() == 3 && !emulated_.unit->GetTtlOut(); }));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return emulated_.pod().CountReceived("GetTTLOut") > reads; }))
      << "not read back";
  ASSERT_TRUE(jex::test::PumpUntil([&] { return rise->GetValue() && !out->GetValue(); }));
  EXPECT_EQ(status->GetLabel(), "The 5730 answers again: it holds TTL events rise on, fall on, TTL output off.");
}

// "TTL Out" changed by a click while the 5730's link is cut goes nowhere,
// and the box shows again what the unit holds. The watchdog's restore once
// the link is back sends the level the user asked for, and the unit takes
// it: the box comes to show it, and no note says the unit keeps the other.
TEST_F(TamselPanelTest, ATtlOutputClickedOverACutLinkShowsWhatTheRestorePutOnTheLine) {
  wxCheckBox* out = panel_->GetTtlOutBoxForTesting();
  wxStaticText* status = panel_->GetProcedures().GetStatusLine();
  const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
  for (const bool from : {true, false}) {
    SCOPED_TRACE(from ? "on, then off over the cut link" : "off, then on over the cut link");
    ASSERT_EQ(unit_->SetTTLOut(from), kPodOk);
    panel_->SetDevice(unit_.get());
    Settle(panel_);
    frame_->Raise();
    ASSERT_EQ(out->GetValue(), from);
    unit_->GetPacketEngine()->retries = 0;
    unit_->GetWatchdog()->pingInterval = 50;
    emulated_.pod().DropLink();
    ASSERT_TRUE(jex::test::ClickByHand(out));
    Settle(panel_);
    EXPECT_EQ(out->GetValue(), from);
    EXPECT_EQ(status->GetLabel().utf8_string(), "The 5730 did not take the TTL output: it stays " + onOff(from) + ".");
    const int restores = emulated_.pod().CountReceived("SetTTLOut");
    emulated_.pod().RestoreLink();
    ASSERT_TRUE(emulated_.pod().WaitForReceived("SetTTLOut", restores + 1, std::chrono::seconds(60))) << "no restore";
    ASSERT_TRUE(WaitUntil([&] { return emulated_.unit->GetTtlOut() == !from; }));
    EXPECT_TRUE(jex::test::PumpUntil([&] { return out->GetValue() == !from; })) << "the box shows what the line is not";
    EXPECT_EQ(status->GetLabel().utf8_string(),
              "The 5730 answers again: it holds TTL events rise off, fall off, TTL output " + onOff(!from) + ".");
  }
}

// The read-back after a silence stops at a reading the unit does not
// answer. A later packet reads the unit again, so the box comes to show
// what it holds; a unit that never answers that reading is read again
// twice, then no more until the next setting without an answer.
TEST_F(TamselPanelTest, AReadBackCutShortIsTriedAgainTwiceAtMost) {
  ASSERT_NO_FATAL_FAILURE(ShowFallEventsAndOutputOn());
  wxCheckBox* out = panel_->GetTtlOutBoxForTesting();
  wxStaticText* status = panel_->GetProcedures().GetStatusLine();
  PodWatchDogThread& watchdog = *unit_->GetWatchdog();
  podsim::EmulatedPod& pod = emulated_.pod();
  // The output clicked while the unit stalls (its pings unanswered too few
  // times for a reconnection); worked off once it goes on, and then pinged
  // often, so that a read-back asked again comes soon.
  const auto clickWhileHeld = [&] {
    watchdog.pingInterval = 2000;
    pod.Hold(true);
    ASSERT_TRUE(jex::test::ClickByHand(out));
    Settle(panel_);
    watchdog.pingInterval = 50;
  };
  ASSERT_NO_FATAL_FAILURE(clickWhileHeld());
  ASSERT_TRUE(out->GetValue());
  // The read-back's first reading goes unanswered once.
  pod.RefuseNext("GetEnabledTTLEvents");
  int reads = pod.CountReceived("GetEnabledTTLEvents");
  pod.Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return !emulated_.unit->GetTtlOut(); }));
  EXPECT_TRUE(jex::test::PumpUntil([&] { return !out->GetValue(); })) << "not read again";
  EXPECT_EQ(pod.CountReceived("GetEnabledTTLEvents"), reads + 2);
  EXPECT_EQ(status->GetLabel(), "The 5730 answers again: it holds TTL events rise off, fall on, TTL output off.");

  // The reading never answered: three read-backs, then none while the unit
  // answers its pings.
  ASSERT_NO_FATAL_FAILURE(clickWhileHeld());
  unit_->GetPacketEngine()->replyTimeout = 100;
  pod.RefuseNext("GetEnabledTTLEvents", -1);
  reads = pod.CountReceived("GetEnabledTTLEvents");
  pod.Hold(false);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return pod.CountReceived("GetEnabledTTLEvents") == reads + 3; }));
  unit_->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  // The third read-back has waited out its reading: a fourth would go now.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->GetProcedures().IsQuietlyPending(); }));
  EXPECT_EQ(status->GetLabel(), "The 5730 answers again, but its TTL events and TTL output could not be read.");
  ASSERT_NO_FATAL_FAILURE(unitgui::AllAskedSoFar(panel_->GetProcedures(), *unit_, pod));
  EXPECT_EQ(pod.CountReceived("GetEnabledTTLEvents"), reads + 3);
  pod.RefuseNext("GetEnabledTTLEvents", 0);
}

// Rise ticked and "TTL Out" unticked while the unit is held (neither
// answered), then the unit let go with a reading of the read-back refused:
// it takes both. Refused for good, the TTL output's reading leaves its box
// as it showed, and the note names as held only the events it read and
// says the output could not be read; refused once, the read-back tried
// again comes to what the unit holds and says so, even where that is what
// the read-back cut short had read.
TEST_F(TamselPanelTest, AReadBackCutShortSaysAsHeldOnlyWhatItRead) {
  wxCheckBox* rise = panel_->GetTtlRiseBoxForTesting();
  wxCheckBox* out = panel_->GetTtlOutBoxForTesting();
  wxStaticText* status = panel_->GetProcedures().GetStatusLine();
  PodWatchDogThread& watchdog = *unit_->GetWatchdog();
  AsyncPod& engine = *unit_->GetPacketEngine();
  podsim::EmulatedPod& pod = emulated_.pod();
  struct Row {
    const char* name;
    bool output;          // "TTL Out" unticked as well as Rise ticked
    const char* refused;  // the reading
    int refusals;         // -1: for good
    int reads;            // of it, once the last read-back is done
    bool outShown;
    std::string said;
  };
  const std::string answers = "The 5730 answers again: it holds TTL events rise on, fall on";
  const Row rows[] = {
      {"the output's reading refused for good", true, "GetTTLOut", -1, 3, true,
       answers + "; its TTL output could not be read."},
      {"the events' reading refused once", true, "GetEnabledTTLEvents", 1, 2, false, answers + ", TTL output off."},
      {"Rise only, the output's reading refused once", false, "GetTTLOut", 1, 2, true, answers + ", TTL output on."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Falling-edge events and the output on, shown.
    ASSERT_NO_FATAL_FAILURE(ShowFallEventsAndOutputOn());
    // Pinged seldom while held (too few pings unanswered for a
    // reconnection), often once let go, so that a read-back asked again
    // comes soon.
    watchdog.pingInterval = 2000;
    engine.replyTimeout = 300;
    pod.Hold(true);
    ASSERT_TRUE(jex::test::ClickByHand(rise));
    if (row.output) {
      ASSERT_TRUE(jex::test::ClickByHand(out));
    }
    Settle(panel_);
    ASSERT_FALSE(rise->GetValue());
    ASSERT_TRUE(out->GetValue());
    engine.replyTimeout = jex::test::kReplyWaitMs;
    pod.RefuseNext(row.refused, row.refusals);
    const int reads = pod.CountReceived(row.refused);
    watchdog.pingInterval = 50;
    pod.Hold(false);
    ASSERT_TRUE(WaitUntil(
        [&] { return emulated_.unit->GetEnabledTtlEvents() == 3 && emulated_.unit->GetTtlOut() == !row.output; }));
    EXPECT_TRUE(jex::test::PumpUntil([&] {
      return pod.CountReceived(row.refused) == reads + row.reads && !panel_->GetProcedures().IsQuietlyPending();
    }));
    EXPECT_EQ(status->GetLabel().utf8_string(), row.said);
    EXPECT_TRUE(rise->GetValue());
    EXPECT_EQ(out->GetValue(), row.outShown);
    pod.RefuseNext(row.refused, 0);
  }
}

// A command posted while a read-back waits its turn: once both are done,
// the boxes show what the unit took, and the read-back's note (it read the
// unit before the command went) does not stand over the command's outcome.
// A cancel of the panel's procedures (New Experiment's Cancel) leaves it
// able to read back again.
TEST_F(TamselPanelTest, AReadBackSaysNothingOverACommandGivenAfterItAndACancelDropsIt) {
  ASSERT_NO_FATAL_FAILURE(ShowFallEventsAndOutputOn());
  wxCheckBox* rise = panel_->GetTtlRiseBoxForTesting();
  wxCheckBox* out = panel_->GetTtlOutBoxForTesting();
  wxStaticText* status = panel_->GetProcedures().GetStatusLine();
  podsim::EmulatedPod& pod = emulated_.pod();
  PanelProcedures& procedures = panel_->GetProcedures();
  // A click on `box` while the unit stalls: not answered.
  const auto notAnswered = [&](wxCheckBox* box, const char* said) {
    pod.Hold(true);
    ASSERT_TRUE(jex::test::ClickByHand(box));
    Settle(panel_);
    ASSERT_EQ(status->GetLabel(), said);
  };
  ASSERT_NO_FATAL_FAILURE(notAnswered(rise, "The 5730 did not take the TTL events: it keeps rise off, fall on."));
  {
    unitgui::WorkerGate gate(procedures);
    pod.Hold(false);
    ASSERT_TRUE(WaitUntil([&] { return emulated_.unit->GetEnabledTtlEvents() == 3; }));
    ASSERT_TRUE(jex::test::PumpUntil([&] { return procedures.IsQuietlyPending(); })) << "no read-back asked for";
    // Read before this goes, the output is on.
    ASSERT_TRUE(jex::test::ClickByHand(out));
  }
  Settle(panel_);
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !procedures.IsQuietlyPending(); }));
  EXPECT_TRUE(rise->GetValue());
  EXPECT_FALSE(out->GetValue());
  EXPECT_FALSE(emulated_.unit->GetTtlOut());
  EXPECT_EQ(status->GetLabel(), "");

  // Cancelled while its read-back waits: a later silence is read back.
  ASSERT_NO_FATAL_FAILURE(notAnswered(out, "The 5730 did not take the TTL output: it stays off."));
  {
    unitgui::WorkerGate gate(procedures);
    pod.Hold(false);
    ASSERT_TRUE(jex::test::PumpUntil([&] { return procedures.IsQuietlyPending(); })) << "no read-back asked for";
    procedures.Cancel();
  }
  // The unit worked the output on off; the box, not read back, shows off.
  ASSERT_TRUE(WaitUntil([&] { return emulated_.unit->GetTtlOut(); }));
  ASSERT_NO_FATAL_FAILURE(notAnswered(out, "The 5730 did not take the TTL output: it stays off."));
  pod.Hold(false);
  EXPECT_TRUE(jex::test::PumpUntil([&] { return out->GetValue(); })) << "not read back after the cancel";
  EXPECT_TRUE(emulated_.unit->GetTtlOut());
}

TEST_F(TamselPanelTest, StateThreeDisablesOnlyTheRateBox) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  panel_->SetState(3);
  EXPECT_EQ(panel_->GetState(), 3);
  EXPECT_FALSE(panel_->GetSampleRateBoxForTesting()->IsEnabled());
  EXPECT_TRUE(panel_->GetEegGainBoxForTesting()->IsEnabled());
  EXPECT_TRUE(panel_->GetPreampGainSpinForTesting()->IsEnabled());
  panel_->SetState(1);
  EXPECT_TRUE(panel_->GetSampleRateBoxForTesting()->IsEnabled());
}

TEST_F(TamselPanelTest, UpdateFromDeviceStopsStreamingAndReadsWithoutSending) {
  panel_->SetDevice(unit_.get());
  Settle(panel_);
  ASSERT_EQ(unit_->SetStreaming(true), kPodOk);
  ASSERT_EQ(unit_->SetConfig(5000, 2, 20000, 1, 800), kPodOk);
  const int before = SetConfigCount();
  panel_->UpdateFromDevice();
  Settle(panel_);
  EXPECT_FALSE(unit_->IsStreaming());
  EXPECT_EQ(SetConfigCount(), before);
  EXPECT_EQ(Text(panel_->GetEegLowpassSpinForTesting()), "50.000");
  EXPECT_EQ(panel_->GetEegGainBoxForTesting()->GetSelection(), 2);
  EXPECT_EQ(panel_->GetSampleRateBoxForTesting()->GetValue(), "800");
}

}  // namespace
