// The preamplifier's settings panel from the factory: the one read-back,
// presets, the listed rates, "Check Preamp" and the dialogs.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "devices/gui/PodControlPanelFactory.h"
#include "devices/preamp/gui/PreampPanelTest.h"
#include "devices/preamp/gui/p5310_AdvancedPanel.h"
#include "devices/preamp/gui/p5310_ChannelPanel.h"
#include "devices/preamp/gui/p5310_SettingsPanel.h"
#include "devices/preamp/gui/p5310_SimpleChannelPanel.h"

namespace {

using namespace preamptest;

class p5310SettingsPanelTest : public Preamp5310PanelTest {
 protected:
  void SetUp() override {
    Preamp5310PanelTest::SetUp();
    // The panel comes from the factory, which is given the device. A panel of any other class
    // casts to null, and the ASSERT below ends SetUp.
    panel_ = dynamic_cast<p5310_SettingsPanel*>(CreatePodControlPanel(frame_, device_.get()));
    Settle();
    ASSERT_NE(panel_, nullptr);
    Hold(panel_);
  }
  p5310_SettingsPanel* panel_ = nullptr;
};

TEST_F(p5310SettingsPanelTest, TheFactoryPanelReadsTheUnitBackOnce) {
  EXPECT_EQ(panel_->GetName(), "p5310_SettingsPanel");
  // Building the panel read the unit back once: one GetADC and four GetDCType, and the device then
  // reports IsReadBack.
  EXPECT_EQ(Sent("GetADC"), 1);
  EXPECT_EQ(Sent("GetDCType"), 4);
  EXPECT_TRUE(device_->IsReadBack());
  EXPECT_EQ(panel_->GetIdTextForTesting()->GetLabel(), device_->GetConnectionDescription());
  EXPECT_EQ(panel_->GetFirmwareTextForTesting()->GetLabel(), "1.2.7");
  EXPECT_EQ(panel_->GetPresetBoxForTesting()->GetValue(), "EEG x4");  // the identification 250
  EXPECT_EQ(panel_->GetSampleRateBoxForTesting()->GetStringSelection(), "500");
  // Channel names come from the configuration: page 0 shows "EEG 4" here, and page 2 of the
  // channels dialog shows "EEG 3".
  EXPECT_EQ(panel_->GetChannelsPanel()->GetPage(0)->GetNameTextForTesting()->GetValue(), "EEG 4");
  // The sample rate also reaches the device's configuration, as the string "500".
  EXPECT_EQ(device_->GetConfiguration().Find("SampleRate")->ToString(), "500");
  // A second UpdateFromDevice reuses what was read, so neither count grows.
  panel_->UpdateFromDevice();
  Settle();
  EXPECT_EQ(Sent("GetADC"), 1);
  EXPECT_EQ(Sent("GetDCType"), 4);
  // The dialogs and the channel pages have the device too.
  EXPECT_EQ(panel_->GetChannelsDialogForTesting()->GetChannelsPanel()->GetPage(2)->GetNameTextForTesting()->GetValue(),
            "EEG 3");
  // The advanced dialog's panel reports second-generation TTL.
  EXPECT_TRUE(panel_->GetAdvancedDialogForTesting()->GetAdvancedPanel()->UsesSecondGenerationTtl());
  CheckScreenshot(frame_, "p5310_settings_panel", wxSize(300, 300));
}

TEST_F(p5310SettingsPanelTest, PresetsApplyAtOnceAndUserAppliesNothing) {
  usb_.pod().ClearReceived();
  wxComboBox* presets = panel_->GetPresetBoxForTesting();
  // The preset box holds 18 items, and choosing kUserItem sends no command at all.
  ASSERT_EQ(presets->GetCount(), 18u);
  presets->SetSelection(p5310_SettingsPanel::kUserItem);
  Fire(presets, wxEVT_COMBOBOX);
  EXPECT_TRUE(usb_.pod().ReceivedNames().empty());

  // Item 5 sends 21 commands, one of them SetSampleRate. The unit, the device config and the
  // channels dialog's config all move to 1000, and the box and config are named "EEG x4".
  presets->SetSelection(5);
  Fire(presets, wxEVT_COMBOBOX);
  EXPECT_EQ(usb_.pod().ReceivedNames().size(), 21u);
  EXPECT_EQ(Sent("SetSampleRate"), 1);
  EXPECT_EQ(unit().GetSampleRate(), 1000);
  EXPECT_EQ(presets->GetValue(), "EEG x4");
  EXPECT_EQ(device_->GetConfig().name, "EEG x4");
  EXPECT_EQ(panel_->GetChannelsDialogForTesting()->GetChannelsPanel()->GetConfig().sample_rate, 1000);
}

TEST_F(p5310SettingsPanelTest, OnlyListedRatesAndARefusalIsShownAsKept) {
  wxComboBox* rates = panel_->GetSampleRateBoxForTesting();
  // The rate box is read-only, so only its 5 listed rates can be chosen; item 4 is 2000.
  EXPECT_TRUE(rates->HasFlag(wxCB_READONLY));
  ASSERT_EQ(rates->GetCount(), 5u);
  rates->SetSelection(4);
  Fire(rates, wxEVT_COMBOBOX);
  EXPECT_EQ(unit().GetSampleRate(), 2000);
  EXPECT_EQ(device_->GetConfig().sample_rate, 2000);

  jex::test::MessageBoxRecorder boxes;
  // With SetSampleRate refused once, item 1 is chosen. After the one message box the box shows
  // "2000" again and the config keeps 2000.
  usb_.pod().RefuseNext("SetSampleRate");
  rates->SetSelection(1);
  Fire(rates, wxEVT_COMBOBOX);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(rates->GetStringSelection(), "2000");
  EXPECT_EQ(device_->GetConfig().sample_rate, 2000);

  // A rate the list does not hold shows as its first item.
  usb_.pod().SetResponder("GetSampleRate", [](const std::vector<podsim::SimValue>&) {
    return std::vector<podsim::SimReply>{{"GetSampleRate", {podsim::SimValue::Int("uint16", 400)}}};
  });
  uint16_t rate = 0;
  // The device reads 400 first. UpdateFromDevice then falls back to the box's first item, "125".
  ASSERT_EQ(device_->GetSampleRate(&rate), kPodOk);
  panel_->UpdateFromDevice();
  Settle();
  EXPECT_EQ(rates->GetStringSelection(), "125");
}

TEST_F(p5310SettingsPanelTest, CheckPreampWithoutAnAnswerKeepsTheConfiguration) {
  // The unit now reports identification 500. Check Preamp loads that config into the device, the
  // preset box and page 0, which becomes a BIO channel.
  unit().SetIdentification(500);  // "BIO EEGx2 EMG"
  Press(panel_, p5310_SettingsPanel::kCheckPreampId);
  EXPECT_EQ(device_->GetConfig().name, "BIO EEGx2 EMG");
  EXPECT_EQ(panel_->GetPresetBoxForTesting()->GetValue(), "BIO EEGx2 EMG");
  EXPECT_EQ(panel_->GetChannelsPanel()->GetPage(0)->GetRecord().type, kP5310TypeBIO);

  jex::test::MessageBoxRecorder boxes;
  // A refused GetADC stops Check Preamp at its first command. Exactly one command goes out, one
  // box is shown, and the config stays as it was.
  usb_.pod().RefuseNext("GetADC");
  usb_.pod().ClearReceived();
  Press(panel_, p5310_SettingsPanel::kCheckPreampId);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(usb_.pod().ReceivedNames(), std::vector<std::string>{"GetADC"});
  EXPECT_EQ(device_->GetConfig().name, "BIO EEGx2 EMG");
}

TEST_F(p5310SettingsPanelTest, TheDialogsOpen) {
  // Every modal dialog is answered with wxID_OK and counted, and More opens one. Advanced leaves
  // its dialog shown after Press returns, so it is hidden here.
  ModalAnswer answer(wxID_OK);
  Press(panel_, p5310_SettingsPanel::kMoreId);
  EXPECT_EQ(answer.Shown(), 1);
  Press(panel_, p5310_SettingsPanel::kAdvancedId);
  EXPECT_TRUE(panel_->GetAdvancedDialogForTesting()->IsShown());
  panel_->GetAdvancedDialogForTesting()->Hide();
}

}  // namespace
