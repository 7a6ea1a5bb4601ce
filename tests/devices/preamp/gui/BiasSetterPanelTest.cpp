// The bias setter's panel: the layout by head-stage type, biases read and
// written in volts as codes, and the refusals of what is not a bias.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/widgets/WorkingMessage.h"
#include "devices/gui/PodControlPanelFactory.h"
#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"
#include "devices/preamp/gui/PreampPanelTest.h"

namespace {

using namespace preamptest;

// The device is connected in SetUp but the panel is made per test, so each test can first set the
// emulated unit's head stage and biases that the panel reads at creation.
class BiasSetterPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    device_ = MakePodDevice<BiasSetterDAC_2610P>();
    device_->AttachConnection(usb_.Open(BiasSetterDAC_2610P::kBaudRate));
  }
  // The panel from the factory, which reads the head stage's type.
  void MakePanel() {
    // The dynamic_cast is null if the factory built some other panel; Shorten follows creation, so
    // the reads made while building use the device's own time-outs.
    panel_ = dynamic_cast<BiasSetterDAC_2610P_SettingsPanel*>(CreatePodControlPanel(frame_, device_.get()));
    Settle();
    ASSERT_NE(panel_, nullptr);
    Hold(panel_);
    Shorten(*device_);
  }
  void Click(int id) { Press(panel_, id); }
  podsim::EmulatedBiasSetter& unit() { return *usb_.unit; }

  UsbBiasSetter usb_;
  PodDevicePtr<BiasSetterDAC_2610P> device_;
  BiasSetterDAC_2610P_SettingsPanel* panel_ = nullptr;
};

TEST_F(BiasSetterPanelTest, TwoChannelHeadStageReadsAndWritesBothBiases) {
  // Codes 204 and 409 show as the middle of their steps, (code + 0.5) × 2.5 / 1024: 0.499268 and
  // 0.999756; the default head stage selects two channels.
  unit().SetBiases({204, 409, 1});
  MakePanel();
  EXPECT_EQ(panel_->GetChannelsBoxForTesting()->GetSelection(), 2);
  EXPECT_TRUE(panel_->GetEnable()->IsShown());
  EXPECT_TRUE(panel_->GetSetButtonForTesting(2)->IsShown());
  EXPECT_FALSE(panel_->GetSetButtonForTesting(1)->IsShown());
  EXPECT_EQ(panel_->GetBiasTextForTesting(1)->GetValue(), "0.499268");
  EXPECT_EQ(panel_->GetBiasTextForTesting(2)->GetValue(), "0.999756");
  EXPECT_TRUE(panel_->GetEnable()->IsChecked());
  EXPECT_FALSE(panel_->GetBusyWindowForTesting()->IsShown());

  // 1.0 V is 409.6 codes and 0.5 V is 204.8, both truncated; the cleared box sends enable 0.
  panel_->GetBiasTextForTesting(1)->ChangeValue("1.0");
  panel_->GetBiasTextForTesting(2)->ChangeValue("0.5");
  panel_->GetEnable()->SetValue(false);
  Click(BiasSetterDAC_2610P_SettingsPanel::kSetTwoId);
  EXPECT_EQ(unit().GetBiases(), (podsim::EmulatedBiasSetter::Biases{409, 204, 0}));
  // The field shows what the device holds after the write, and is disabled while the enable box is
  // cleared.
  EXPECT_EQ(panel_->GetBiasTextForTesting(2)->GetValue(), "0.499268");
  EXPECT_FALSE(panel_->GetBiasTextForTesting(2)->IsEnabled());
  CheckScreenshot(frame_, "bias_setter_panel", wxSize(150, 40));
}

TEST_F(BiasSetterPanelTest, OneChannelHeadStageWritesItsCodeAndShowsWhatTheDeviceHolds) {
  // 'B' gives one channel: only the first Set button and field are shown.
  unit().SetHeadStageType('B');
  MakePanel();
  EXPECT_EQ(panel_->GetChannelsBoxForTesting()->GetSelection(), 1);
  EXPECT_TRUE(panel_->GetSetButtonForTesting(1)->IsShown());
  EXPECT_FALSE(panel_->GetBiasTextForTesting(2)->IsShown());
  panel_->GetBiasTextForTesting(1)->ChangeValue("0.5");
  Click(BiasSetterDAC_2610P_SettingsPanel::kSetOneId);
  // 0.5 V is written as code 204 and read back as 0.499268.
  EXPECT_EQ(unit().GetBiases().code1, 204);
  EXPECT_EQ(panel_->GetBiasTextForTesting(1)->GetValue(), "0.499268");
}

TEST_F(BiasSetterPanelTest, WhatIsNotABiasIsRefusedAndNothingIsSent) {
  // 'A' is no known head stage: one message box at creation, selection 0, and the first channel's
  // controls still shown.
  unit().SetHeadStageType('A');
  jex::test::MessageBoxRecorder boxes;
  MakePanel();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.shown()[0].message.StartsWith("Unknown device type."));
  EXPECT_EQ(panel_->GetChannelsBoxForTesting()->GetSelection(), 0);
  EXPECT_TRUE(panel_->GetSetButtonForTesting(1)->IsShown());

  usb_.pod().ClearReceived();
  // Each of the five texts shows a box and sends nothing, so 0 and 2.1 are refused along with the
  // values past them.
  for (const char* text : {"abc", "2.5", "0", "-1", "2.1"}) {
    panel_->GetBiasTextForTesting(1)->ChangeValue(text);
    Click(BiasSetterDAC_2610P_SettingsPanel::kSetOneId);
  }
  ASSERT_EQ(boxes.shown().size(), 6u);
  EXPECT_EQ(boxes.shown()[1].message, "Please check that the value is a number");
  EXPECT_EQ(boxes.shown()[1].caption, "Set Bias Error");
  EXPECT_EQ(boxes.shown()[2].message, "Bias value out of range. Must be between 0.0 and 2.1.");
  EXPECT_EQ(boxes.shown()[2].caption, "Set Bias Error.");
  EXPECT_TRUE(usb_.pod().ReceivedNames().empty());

  // The pod refuses: told, and the field is not read back. (The command's
  // extra 6 s for a reply is shortened for the test.)
  device_->AddCommand(PodCommand("Set Bias", 128, "uint16 value", "", 0));
  // A valid 0.5 V is refused once by the pod, which gives one box.
  panel_->GetBiasTextForTesting(1)->ChangeValue("0.5");
  usb_.pod().RefuseNext("Set Bias");
  Click(BiasSetterDAC_2610P_SettingsPanel::kSetOneId);
  ASSERT_EQ(boxes.shown().size(), 7u);
  EXPECT_EQ(boxes.shown()[6].message, "Unable to set the bias.");
}

TEST_F(BiasSetterPanelTest, LayoutByHandAndWithoutADevice) {
  MakePanel();
  // Picking the channel count by hand: one hides the enable box, two shows it, and checking it
  // enables the second field.
  panel_->GetChannelsBoxForTesting()->SetSelection(1);
  Fire(panel_->GetChannelsBoxForTesting(), wxEVT_COMBOBOX);
  EXPECT_FALSE(panel_->GetEnable()->IsShown());
  panel_->GetChannelsBoxForTesting()->SetSelection(2);
  Fire(panel_->GetChannelsBoxForTesting(), wxEVT_COMBOBOX);
  EXPECT_TRUE(panel_->GetEnable()->IsShown());
  panel_->GetEnable()->SetValue(true);
  Fire(panel_->GetEnable(), wxEVT_CHECKBOX);
  EXPECT_TRUE(panel_->GetBiasTextForTesting(2)->IsEnabled());
  // Without a device the channel box and first field are disabled, while the second field and its
  // label stay enabled.
  panel_->SetDevice(nullptr);
  Settle();
  EXPECT_FALSE(panel_->GetChannelsBoxForTesting()->IsEnabled());
  EXPECT_FALSE(panel_->GetBiasTextForTesting(1)->IsEnabled());
  EXPECT_TRUE(panel_->GetBiasTextForTesting(2)->IsEnabled());
  EXPECT_TRUE(panel_->GetBias2LabelForTesting()->IsEnabled());
}

}  // namespace
