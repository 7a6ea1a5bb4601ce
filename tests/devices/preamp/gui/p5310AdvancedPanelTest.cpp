// The preamplifier's advanced panel: the TTL layout by firmware, the lines'
// state, the sine generator, the bias run, refusals, and the offsets panel.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/widgets/DipSwitch.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "devices/preamp/gui/PreampPanelTest.h"
#include "devices/preamp/gui/p5310_AdvancedPanel.h"
#include "devices/preamp/gui/p5310_OffsetsPanel.h"
#include "platform/awx/awxLed.h"

namespace {

using namespace preamptest;

// The panel starts without a device; each test shapes the emulated unit and then calls SetDevice
// when it wants the panel to read the pod.
class AdvancedPanelTest : public Preamp5310PanelTest {
 protected:
  void SetUp() override {
    Preamp5310PanelTest::SetUp();
    panel_ = new p5310_AdvancedPanel(frame_);
    Hold(panel_);
  }
  // Changes the firmware version the emulated pod reports; the panel sees it on the next
  // SetDevice.
  void SetFirmware(unsigned major, unsigned minor) {
    podsim::SimIdentity identity = usb_.pod().GetIdentity();
    identity.major = major;
    identity.minor = minor;
    usb_.pod().SetIdentity(identity);
  }
  // Each request's argument values, oldest first.
  std::vector<std::vector<podsim::SimValue>> Requests(const std::string& name) {
    return usb_.pod().ReceivedValues(name);
  }
  p5310_AdvancedPanel* panel_ = nullptr;
};

TEST_F(AdvancedPanelTest, FirmwareChoosesTheTtlLayout) {
  EXPECT_TRUE(panel_->GetFirstGenerationTtlForTesting()->IsShown());  // both, before a device
  EXPECT_TRUE(panel_->GetSecondGenerationTtlForTesting()->IsShown());
  struct Case {
    unsigned major, minor;
    bool second;
  };
  // The layout does not follow the major number alone: 1.2 and 3.4 choose the second generation,
  // 2.1 and 0.9 the first.
  for (Case c : {Case{1, 2, true}, Case{2, 1, false}, Case{0, 9, false}, Case{3, 4, true}}) {
    SetFirmware(c.major, c.minor);
    panel_->SetDevice(device_.get());
    Settle();
    EXPECT_EQ(panel_->UsesSecondGenerationTtl(), c.second) << c.major << "." << c.minor;
    EXPECT_EQ(panel_->GetSecondGenerationTtlForTesting()->IsShown(), c.second);
    EXPECT_EQ(panel_->GetFirstGenerationTtlForTesting()->IsShown(), !c.second);
  }
}

TEST_F(AdvancedPanelTest, TheLinesStateIsReadWithoutWritingAnything) {
  // TTL 1 an output at level 1 with events on, TTL 2 an input: status 0x11.
  uint8_t level = 1, on = 1;
  // The state is made through direct queries, then the log is cleared so the panel's reads can be
  // shown to send no SetTTL command.
  ASSERT_EQ(device_->Query("SetTTL1", &level), kPodOk);
  ASSERT_EQ(device_->Query("EnableTTLEvents", &on), kPodOk);
  usb_.pod().ClearReceived();
  panel_->SetDevice(device_.get());
  Settle();
  // TTL 1 as an output shows its switch at level 1, hides its LED, and shows events checked but
  // not editable.
  EXPECT_FALSE(panel_->GetInput(0)->IsChecked());
  EXPECT_TRUE(panel_->GetSwitch(0)->IsShown());
  EXPECT_FALSE(panel_->GetLedForTesting(0)->IsShown());
  EXPECT_FALSE(panel_->GetEvent(0)->IsEnabled());
  EXPECT_TRUE(panel_->GetEvent(0)->IsChecked());
  EXPECT_TRUE(panel_->GetIoEventsForTesting()->IsChecked());
  EXPECT_TRUE(panel_->GetSwitch(0)->GetValue());
  // TTL 2 as an input shows an LED instead of a switch.
  EXPECT_TRUE(panel_->GetInput(1)->IsChecked());
  EXPECT_TRUE(panel_->GetLedForTesting(1)->IsShown());
  EXPECT_FALSE(panel_->GetSwitch(1)->IsShown());
  EXPECT_EQ(usb_.pod().CountReceived("SetTTL1") + usb_.pod().CountReceived("SetTTL2"), 0);
  CheckScreenshot(frame_, "p5310_advanced_panel", wxSize(300, 200));
}

TEST_F(AdvancedPanelTest, LineModesDebounceAndTheSineGenerator) {
  panel_->SetDevice(device_.get());
  Settle();
  // Making TTL 1 an input sends mode 3, shows its LED and enables its event box; making it an
  // output again sends 1.
  panel_->GetInput(0)->SetValue(true);
  Fire(panel_->GetInput(0), wxEVT_CHECKBOX);
  EXPECT_EQ(Requests("SetTTL1").back()[0].integer, 3);
  EXPECT_TRUE(panel_->GetEvent(0)->IsEnabled());
  EXPECT_TRUE(panel_->GetLedForTesting(0)->IsShown());
  const size_t sent = Requests("SetTTL1").size();
  panel_->GetSwitch(0)->SetValue(true);  // while an input: nothing is sent
  EXPECT_EQ(Requests("SetTTL1").size(), sent);
  panel_->GetInput(0)->SetValue(false);
  Fire(panel_->GetInput(0), wxEVT_CHECKBOX);
  EXPECT_EQ(Requests("SetTTL1").back()[0].integer, 1);

  // The debounce request is waited for rather than checked at once; it carries 10 and 0.
  panel_->GetDebounceForTesting(1)->SetValue(true);
  Fire(panel_->GetDebounceForTesting(1), wxEVT_CHECKBOX);
  ASSERT_TRUE(usb_.pod().WaitForReceived("SetTTL2DB", 1, std::chrono::seconds(30)));
  EXPECT_EQ(Requests("SetTTL2DB").back()[0].integer, 10);
  EXPECT_EQ(Requests("SetTTL2DB").back()[1].integer, 0);

  // The frequency 2.5 reaches the unit as 25 and the amplitude as 90.
  panel_->GetSineChannelForTesting()->SetSelection(2);
  panel_->GetFrequencyForTesting()->SetValue(2.5);
  panel_->GetAmplitudeForTesting()->SetValue(90);
  Press(panel_, p5310_AdvancedPanel::kSineSetId);
  EXPECT_EQ(unit().GetChannel(2).sineFrequency, 25);
  EXPECT_EQ(unit().GetChannel(2).sineAmplitude, 90);
  // Channel 1's generator is set directly, to 37 and 7; selecting that channel reads it back, with
  // 37 showing as 3.700.
  uint8_t channel = 1, freq = 37, amp = 7, replyFreq = 0, replyAmp = 0;
  ASSERT_EQ(device_->Query("SetDAC_AC", &channel, &freq, &amp, &replyFreq, &replyAmp), kPodOk);
  panel_->GetSineChannelForTesting()->SetSelection(1);
  Fire(panel_->GetSineChannelForTesting(), wxEVT_COMBOBOX);
  EXPECT_EQ(panel_->GetFrequencyForTesting()->GetTextCtrl()->GetValue(), "3.700");
  EXPECT_EQ(panel_->GetAmplitudeForTesting()->GetValue(), 7);
}

TEST_F(AdvancedPanelTest, ARefusedSwitchGoesBack) {
  uint8_t low = 0;  // TTL 1 an output
  ASSERT_EQ(device_->Query("SetTTL1", &low), kPodOk);
  panel_->SetDevice(device_.get());
  Settle();
  jex::test::MessageBoxRecorder boxes;
  // The refused level makes one box and puts the switch back to 0; SetValue alone is enough to
  // send it.
  usb_.pod().RefuseNext("SetTTL1");
  panel_->GetSwitch(0)->SetValue(true);
  Settle();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_FALSE(panel_->GetSwitch(0)->GetValue());
  // A refused ground control also unchecks its box and leaves the unit at 0.
  usb_.pod().RefuseNext("SetGroundControl");
  panel_->GetGroundBoxForTesting()->SetValue(true);
  Fire(panel_->GetGroundBoxForTesting(), wxEVT_CHECKBOX);
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_FALSE(panel_->GetGroundBoxForTesting()->IsChecked());
  EXPECT_EQ(unit().GetGroundControl(), 0);
}

TEST_F(AdvancedPanelTest, GoRunsTheBiasAndTheTickAfterTheDurationRestoresIt) {
  panel_->SetDevice(device_.get());
  Settle();
  // Go starts the timer and sets every channel to 47168, 14400 codes above 32768, which at
  // 0.0000625 V a code is 0.9 V; the stored bias uses the middle of the step.
  Press(panel_, p5310_AdvancedPanel::kGoId);
  EXPECT_TRUE(panel_->GetTimer().IsRunning());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(unit().GetChannel(c).dac, 47168) << c;
  EXPECT_FLOAT_EQ(device_->GetConfig().channels[3].bias, static_cast<float>((47168 + 0.5) * 0.0000625 - 2.048));
  panel_->GetTimer().Stop();  // the test ticks for it
  // A loaded machine may have let the real timer tick while the click settled.
  long ticked = 0, shown = 0;
  if (panel_->GetCurrentLabelForTesting()->GetLabel().BeforeFirst(' ').ToLong(&shown)) ticked = shown;
  // Ticks up to 450 s in total, counting any the real timer already gave; the bias is still held.
  for (long t = ticked; t < 450; ++t) panel_->Tick();
  EXPECT_EQ(panel_->GetCurrentLabelForTesting()->GetLabel(), "450 s");
  EXPECT_EQ(unit().GetChannel(0).dac, 47168);
  // The 451st tick restores every channel to 32768, about 0 V by the same formula, and resets the
  // label.
  panel_->Tick();
  Settle();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(unit().GetChannel(c).dac, 32768) << c;
  EXPECT_EQ(panel_->GetCurrentLabelForTesting()->GetLabel(), "0 s");

  // "Init Bias" sets 0 V whatever the initial bias says.
  panel_->GetInitialBiasForTesting()->SetValue(1.0);
  // Channel 0 is first set to 1.0 V directly, so Init Bias is seen to send 0 V rather than the
  // initial bias field.
  ASSERT_EQ(device_->SetBias(0, 1.0), kPodOk);
  Press(panel_, p5310_AdvancedPanel::kInitBiasId);
  EXPECT_EQ(unit().GetChannel(0).dac, 32768);
}

TEST_F(AdvancedPanelTest, WithoutADeviceNothingIsSent) {
  usb_.pod().ClearReceived();
  // With no device, none of these buttons nor the TTL output sends anything, and Go does not start
  // the timer.
  for (int id : {p5310_AdvancedPanel::kGetAdId, p5310_AdvancedPanel::kGoId, p5310_AdvancedPanel::kInitBiasId,
                 p5310_AdvancedPanel::kSineSetId, p5310_AdvancedPanel::kGetStateId})
    Press(panel_, id);
  panel_->GetTtlOut()->SetValue(true);
  Settle();
  EXPECT_TRUE(usb_.pod().ReceivedNames().empty());
  EXPECT_FALSE(panel_->GetTimer().IsRunning());
}

TEST(OffsetsPanelTest, CountsAndVolts) {
  struct Case {
    int16_t count;
    const char* counts;
    const char* volts;
  };
  // Volts are counts × 0.00025: -400 is -0.100 and 8191 rounds to 2.048.
  for (Case c : {Case{0, "0", "0.000"}, Case{-400, "-400", "-0.100"}, Case{8191, "8191", "2.048"}}) {
    EXPECT_EQ(p5310_OffsetsPanel::Format(c.count, true), c.counts);
    EXPECT_EQ(p5310_OffsetsPanel::Format(c.count, false), c.volts);
  }
}

TEST_F(AdvancedPanelTest, TheOffsetsPanelShowsWhatTheDeviceHolds) {
  p5310_OffsetsPanel* offsets = panel_->GetOffsetsPanelForTesting();
  // Before a device the labels hold five blanks.
  EXPECT_EQ(offsets->GetLabel(3, 3)->GetLabel(), "     ");
  std::array<int16_t, 16> stored{};
  stored[4] = -400;  // channel 1, high pass 0.5
  // Offsets index channel × 4 + filter: 4 is label (1, 0) and 15 is (3, 3).
  unit().SetOffsets(stored);
  panel_->SetDevice(device_.get());
  Settle();
  EXPECT_EQ(offsets->GetLabel(1, 0)->GetLabel(), "-0.100");
  usb_.pod().ClearReceived();
  // Switching to counts re-formats what is held and sends nothing.
  offsets->GetShowCountsForTesting()->SetValue(true);
  Fire(offsets->GetShowCountsForTesting(), wxEVT_CHECKBOX);
  EXPECT_EQ(offsets->GetLabel(1, 0)->GetLabel(), "-400");
  EXPECT_TRUE(usb_.pod().ReceivedNames().empty());
  std::array<int16_t, 16> measured{};
  measured[15] = 8191;
  unit().SetMeasuredOffsets(measured);
  // Measure shows the unit's measured offsets, in counts while that box is checked.
  Press(offsets, p5310_OffsetsPanel::kMeasureId);
  EXPECT_EQ(offsets->GetLabel(3, 3)->GetLabel(), "8191");
}

}  // namespace
