// The high-voltage prototype's control panel: switch states sent and kept
// true, DAC codes, the bias-offset mode and its correction, injections.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "core/widgets/DipSwitch.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/RadioButtons.h"
#include "devices/gui/PodControlPanelFactory.h"
#include "devices/preamp/gui/PreampPanelTest.h"
#include "devices/preamp/gui/p5900_ControlPanel.h"
#include "devices/preamp/p5900.h"
#include "platform/awx/awxCheckButton.h"

namespace {

using namespace preamptest;

class p5900PanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The device is made and connected before the factory is asked for a panel. The ASSERT ends
    // SetUp if the connection did not open.
    device_ = MakePodDevice<p5900>();
    Shorten(*device_);
    device_->AttachConnection(usb_.Open(p5900::kBaudRate));
    ASSERT_TRUE(device_->GetConnection()->IsConnected());
    // A panel of any class other than p5900_ControlPanel casts to null here.
    panel_ = dynamic_cast<p5900_ControlPanel*>(CreatePodControlPanel(frame_, device_.get()));
    Settle();
    ASSERT_NE(panel_, nullptr);
    Hold(panel_);
  }
  podsim::Emulated5900& unit() { return *usb_.unit; }
  void Click(int id) { Press(panel_, id); }
  void Toggle(int id) {
    // Toggle flips the switch's value itself and then fires the menu event carrying the new value.
    awxCheckButton* toggle = panel_->GetSwitch(id);
    toggle->SetValue(!toggle->GetValue());
    Fire(toggle, wxEVT_MENU, toggle->GetValue());
  }
  void Select(int id) {
    // Select sets the radio selection and fires the radio event only from the entry whose id
    // matches.
    panel_->GetMode()->SetSelection(id);
    for (const RadioEntry& entry : panel_->GetMode()->GetEntries())
      if (entry.id == id) Fire(entry.button, wxEVT_RADIOBUTTON);
  }

  Usb5900 usb_;
  PodDevicePtr<p5900> device_;
  p5900_ControlPanel* panel_ = nullptr;
};

TEST_F(p5900PanelTest, TheSwitchesStatesAreSentAndDacCodesClamped) {
  // Creating the panel leaves these switch states on the unit and sends EnableHighVoltagePositive
  // once.
  EXPECT_EQ(unit().GetSwitches(), (podsim::Emulated5900::Switches{0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(usb_.pod().CountReceived("EnableHighVoltagePositive"), 1);
  struct Case {
    double volts;
    uint16_t code;
  };
  // A code is (volts + 2.048) × 16000, clamped to 0..65535. So 0 V gives 32768, 1.0 V gives 3.048
  // × 16000 = 48768, and 2.048 V would give 65536 and is clamped to 65535.
  for (Case c : {Case{0.0, 32768}, Case{-2.048, 0}, Case{2.048, 65535}, Case{1.0, 48768}}) {
    panel_->GetPumpSpinForTesting(1)->SetValue(c.volts);
    Fire(panel_->GetPumpSpinForTesting(1), wxEVT_COMMAND_FLOATSPIN_UPDATED);
    EXPECT_EQ(unit().GetDacCodes()[1], c.code) << c.volts;
  }
  // Pump spin 2 drives DAC 2 and the bias spin drives DAC 0, with the same conversion.
  panel_->GetPumpSpinForTesting(2)->SetValue(1.0);
  Fire(panel_->GetPumpSpinForTesting(2), wxEVT_COMMAND_FLOATSPIN_UPDATED);
  EXPECT_EQ(unit().GetDacCodes()[2], 48768);
  panel_->GetBiasSpinForTesting()->SetValue(2.048);
  Fire(panel_->GetBiasSpinForTesting(), wxEVT_COMMAND_FLOATSPIN_UPDATED);
  EXPECT_EQ(unit().GetDacCodes()[0], 65535);
  CheckScreenshot(frame_, "p5900_control_panel", wxSize(300, 300));
}

TEST_F(p5900PanelTest, ARefusedSwitchGoesBackAndTheUserIsTold) {
  // The first toggle turns high voltage on. The second is refused and must leave it on, both in
  // the unit and on the switch.
  Toggle(p5900_ControlPanel::kHighVoltageId);
  EXPECT_EQ(unit().GetSwitches().highVoltage, 1);
  jex::test::MessageBoxRecorder boxes;
  usb_.pod().RefuseNext("EnableHighVoltage");
  Toggle(p5900_ControlPanel::kHighVoltageId);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(panel_->GetSwitch(p5900_ControlPanel::kHighVoltageId)->GetValue());  // still shown on: it is on
  EXPECT_EQ(unit().GetSwitches().highVoltage, 1);
  // The refusal covered one command only: the solenoid switches normally after it.
  Toggle(p5900_ControlPanel::kSolenoidId);
  EXPECT_EQ(unit().GetSwitches().solenoid, 1);
}

TEST_F(p5900PanelTest, BiasOffsetModeShowsTheReadingAndSetsTheCorrection) {
  // Bias-offset mode sets the ground switch to 0 and starts the panel's timer.
  Select(p5900_ControlPanel::kBiasOffsetModeId);
  EXPECT_EQ(unit().GetSwitches().ground, 0);
  EXPECT_TRUE(panel_->GetTimer().IsRunning());
  // Selecting the mode again registers no second stream callback.
  Select(p5900_ControlPanel::kBiasOffsetModeId);  // once more: still one callback
  EXPECT_EQ(device_->GetStream(0)->GetCallbackCount(), 1u);
  unit().SendRecords({{1, 1000, 0}});
  // PumpUntil calls ShowReading on each pass until the sent record shows in the spin as 0.500.
  ASSERT_TRUE(PumpUntil([&] {
    panel_->ShowReading();
    return panel_->GetBiasOffsetSpinForTesting()->GetTextCtrl()->GetValue() == "0.500";
  }));

  // Set Bias Offset: the shown value (in single precision) is the correction,
  // the last bias goes out again with it, and the mode is data.
  panel_->GetBiasOffsetSpinForTesting()->SetValue(0.1);
  Click(p5900_ControlPanel::kSetBiasOffsetId);
  EXPECT_DOUBLE_EQ(device_->GetBiasOffset(), static_cast<double>(0.1f));
  // The bias goes out again with the correction added; here that is (0.1f + 2.048) × 16000, cut to
  // 34368.
  EXPECT_EQ(unit().GetDacCodes()[0], static_cast<uint16_t>((0.1f + 2.048) * 16000));
  // Returning to data mode grounds again, stops the timer and removes the stream callback.
  EXPECT_EQ(panel_->GetMode()->GetSelection(), p5900_ControlPanel::kDataModeId);
  EXPECT_EQ(unit().GetSwitches().ground, 1);
  EXPECT_FALSE(panel_->GetTimer().IsRunning());
  EXPECT_EQ(device_->GetStream(0)->GetCallbackCount(), 0u);
}

TEST_F(p5900PanelTest, InjectionIsAnnotatedTwiceAndReadingsAreShown) {
  AnnotationRecorder notes(*device_);
  // With positive polarity, one click of Inject gives two annotations and one 1000 ms injection on
  // the unit.
  panel_->GetPolarityForTesting()->SetValue(true);
  Click(p5900_ControlPanel::kInjectId);
  EXPECT_EQ(notes.Texts(),
            (std::vector<std::string>{"Injected Sample: 1000 ms delay, Positive On", "Injection: 1000 ms, +"}));
  ASSERT_EQ(unit().GetInjections().size(), 1u);
  EXPECT_EQ(unit().GetInjections()[0].timeMs, 1000);
  // The unit is set to answer 17 for current and 1234 for voltage.
  unit().SetHvReadings(17, 1234);
  Click(p5900_ControlPanel::kMeasureCurrentId);
  Click(p5900_ControlPanel::kMeasureVoltageId);
  EXPECT_EQ(panel_->GetCurrentTextForTesting()->GetValue(), "17");
  EXPECT_EQ(panel_->GetVoltageTextForTesting()->GetValue(), "1234");
  // A silent unit gives no answer, and the shown current stays at 17 instead of being cleared.
  unit().SetSilent(true);
  Click(p5900_ControlPanel::kMeasureCurrentId);
  EXPECT_EQ(panel_->GetCurrentTextForTesting()->GetValue(), "17");
  unit().SetSilent(false);
}

TEST_F(p5900PanelTest, ADestroyedPanelHearsNoMoreSamples) {
  Select(p5900_ControlPanel::kBiasOffsetModeId);
  EXPECT_EQ(device_->GetStream(0)->GetCallbackCount(), 1u);
  // After Destroy and a pump the panel's stream callback is gone, so records sent afterwards have
  // no panel to reach.
  panel_->Destroy();
  jex::test::PumpEvents();
  EXPECT_EQ(device_->GetStream(0)->GetCallbackCount(), 0u);
  unit().SendRecords({{2, 5, 5}});
}

}  // namespace
