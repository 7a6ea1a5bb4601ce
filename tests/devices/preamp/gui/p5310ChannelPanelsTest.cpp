// The preamplifier's channel panels: the simple panel's rows by type and its
// edits, and the full panel's record and commands, refusals shown as kept.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "devices/preamp/gui/PreampPanelTest.h"
#include "devices/preamp/gui/p5310_ChannelPanel.h"
#include "devices/preamp/gui/p5310_SimpleChannelPanel.h"
#include "support/ScopedLocale.h"

namespace {

using namespace preamptest;

// Types the spin and commits it as Enter would.
void Enter(wxFloatSpinCtrl* spin, double value) {
  // ChangeValue puts the text in without a text event, so only the Enter built below commits it;
  // "%.6f" keeps six decimals, enough for 40.01 or 0.6 to arrive as typed.
  spin->GetTextCtrl()->ChangeValue(wxString::Format("%.6f", value));
  wxCommandEvent enter(wxEVT_TEXT_ENTER, spin->GetTextCtrl()->GetId());
  enter.SetEventObject(spin->GetTextCtrl());
  // The event goes through the text control's own handler, as a real Enter would; SettlePanels
  // then runs whatever the commit left pending before the caller checks the device.
  spin->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
  unitgui::SettlePanels();
}

class SimpleChannelTest : public Preamp5310PanelTest {
 protected:
  void SetUp() override {
    Preamp5310PanelTest::SetUp();
    // The notebook gets the device before any page is taken. Page 0 is the channel 0 page the
    // tests edit; EditsGoToTheDeviceAtOnce also reaches page 1 through the notebook.
    notebook_ = new p5310_SimpleChannelSettingsPanel(frame_);
    notebook_->SetDevice(device_.get());
    Settle();
    page_ = notebook_->GetPage(0);
    frame_->Layout();
  }
  p5310_SimpleChannelSettingsPanel* notebook_ = nullptr;
  p5310_SimpleChannelPanel* page_ = nullptr;
};

TEST_F(SimpleChannelTest, RowsFollowTheChannelsType) {
  struct Case {
    int32_t type;
    int selection;  // -1: the selection stays as it was
    bool filters, bias;
  };
  // Starting the type box at item 1 makes the EEG case show a real change to item 0, not a default
  // that was already 0.
  page_->GetTypeBoxForTesting()->SetSelection(1);
  for (Case c :
       {Case{kP5310TypeEEG, 0, true, false}, Case{kP5310TypeEMG, 1, true, false}, Case{kP5310TypeBIO, 2, false, true},
        Case{kP5310TypeUnused, 3, false, false}, Case{kP5310TypeTemperature, -1, false, false}}) {
    // Each case starts from the default record, so only the type and the low pass differ between
    // cases.
    p5310_channel_t record = p5310_default_channel();
    record.type = c.type;
    record.low_pass = 20000.0f;  // shown clamped, kept as it is
    // The record goes to the device first, and RefreshFromDevice rebuilds the page from it. The
    // rows shown follow the device's record, not an edit on the page.
    ASSERT_EQ(device_->SetChannel(0, record), kPodOk);
    page_->RefreshFromDevice();
    SCOPED_TRACE(c.type);
    // EEG and EMG show the filter rows, BIO shows the bias and measure rows, and Unused and
    // Temperature show neither.
    EXPECT_EQ(page_->GetHighPassBoxForTesting()->IsShown(), c.filters);
    EXPECT_EQ(page_->GetLowPassSpinForTesting()->IsShown(), c.filters);
    EXPECT_EQ(page_->GetBiasSpinForTesting()->IsShown(), c.bias);
    EXPECT_EQ(page_->GetMeasureButtonForTesting()->IsShown(), c.bias);
    // Temperature has no item of its own here, so the box keeps item 3, where the Unused case left
    // it.
    EXPECT_EQ(page_->GetTypeBoxForTesting()->GetSelection(), c.selection >= 0 ? c.selection : 3);
    // The spin tops out at 10000, so the stored 20000 is shown as 10000 while GetRecord still
    // holds 20000.
    EXPECT_DOUBLE_EQ(page_->GetLowPassSpinForTesting()->GetValue(), 10000.0);
    EXPECT_EQ(page_->GetRecord().low_pass, 20000.0f);
  }
}

TEST_F(SimpleChannelTest, EditsGoToTheDeviceAtOnce) {
  // Choosing "BIO" sends the whole preset.
  usb_.pod().ClearReceived();
  page_->GetTypeBoxForTesting()->SetSelection(2);
  Fire(page_->GetTypeBoxForTesting(), wxEVT_COMBOBOX);
  // One type change sends five commands, because the BIO preset goes out whole. The unit keeps the
  // low pass in hundredths, as 40.01 turning into 4001 further down shows, so 1050 stands for
  // 10.5.
  EXPECT_EQ(usb_.pod().ReceivedNames().size(), 5u);
  EXPECT_EQ(unit().GetChannel(0).lowPass, 1050u);
  EXPECT_EQ(device_->GetConfig().channels[0].type, kP5310TypeBIO);
  EXPECT_TRUE(page_->GetBiasSpinForTesting()->IsShown());
  EXPECT_FALSE(page_->GetHighPassBoxForTesting()->IsShown());
  // The stream's units follow the type: a BIO channel reads in nA.
  EXPECT_EQ(device_->GetChannelStream(0)->GetUnits(), "nA");

  // Every keystroke renames.
  page_->GetNameTextForTesting()->SetValue("G");
  // SetValue raises a text event, so the stream is renamed without any Enter.
  EXPECT_EQ(device_->GetChannelStream(0)->GetName(), "G");
  // AppendText raises one as well, and the device's config keeps the name along with the stream.
  page_->GetNameTextForTesting()->AppendText("lu");
  EXPECT_EQ(device_->GetChannelStream(0)->GetName(), "Glu");
  EXPECT_EQ(device_->GetConfig().channels[0].name, "Glu");

  // The bias is shown as the code it was sent as.
  Enter(page_->GetBiasSpinForTesting(), 0.6);
  // The spin spans ±2.048 in steps of 4.096 / 65536 = 0.0000625. So 0.6 is sent as (0.6 + 2.048) /
  // 0.0000625 = 42368, and the spin's step and top are checked below.
  EXPECT_EQ(unit().GetChannel(0).dac, 42368);
  // The config keeps the value of code 42368 taken half a step up: (42368 + 0.5) × 0.0000625 −
  // 2.048 = 0.60003125. The spin shows this to three places as 0.600.
  EXPECT_FLOAT_EQ(device_->GetConfig().channels[0].bias, 0.60003125f);
  EXPECT_EQ(page_->GetBiasSpinForTesting()->GetTextCtrl()->GetValue(), "0.600");
  EXPECT_NEAR(page_->GetBiasSpinForTesting()->GetIncrement(), 4.096 / 65536, 1e-12);
  EXPECT_DOUBLE_EQ(page_->GetBiasSpinForTesting()->GetMax(), 2.048);

  // The low pass, rounded to hundredths, on an EEG page.
  notebook_->GetPage(1)->GetTypeBoxForTesting()->SetSelection(0);
  Fire(notebook_->GetPage(1)->GetTypeBoxForTesting(), wxEVT_COMBOBOX);
  Enter(notebook_->GetPage(1)->GetLowPassSpinForTesting(), 40.01);
  EXPECT_EQ(unit().GetChannel(1).lowPass, 4001u);
}

// Under the C locale a name typed beyond ASCII reaches the device as typed
// (UTF-8) and comes back into the page unchanged.
TEST_F(SimpleChannelTest, ANameBeyondAsciiSurvivesTheCLocale) {
  // The test stops at once if the C locale cannot be set, since the checks below would then say
  // nothing about it.
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  const std::string name = "Kanal é µV";
  // FromUTF8 builds the typed text from the same bytes as name, so the device's name can be
  // compared byte for byte with the std::string.
  page_->GetNameTextForTesting()->SetValue(wxString::FromUTF8(name));
  EXPECT_EQ(device_->GetChannelStream(0)->GetName(), name);
  EXPECT_EQ(device_->GetConfig().channels[0].name, name);
  // ChangeValue clears the box without a text event, so the device keeps the name, and only
  // RefreshFromDevice can bring it back.
  page_->GetNameTextForTesting()->ChangeValue("");
  page_->RefreshFromDevice();
  EXPECT_EQ(page_->GetNameTextForTesting()->GetValue(), wxString::FromUTF8(name));
}

TEST_F(SimpleChannelTest, ARefusedBiasIsShownAsTheUnitKeepsIt) {
  // Switching channel 0 to BIO shows the bias spin and loads the preset's bias, which is the value
  // the unit then keeps.
  page_->GetTypeBoxForTesting()->SetSelection(2);
  Fire(page_->GetTypeBoxForTesting(), wxEVT_COMBOBOX);
  const float kept = device_->GetConfig().channels[0].bias;
  jex::test::MessageBoxRecorder boxes;
  // Only the next SetDAC_CH is refused. It brings one message box, and page, record and config all
  // stay at the kept bias instead of 1.5.
  usb_.pod().RefuseNext("SetDAC_CH");
  Enter(page_->GetBiasSpinForTesting(), 1.5);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.shown()[0].message.Contains("did not take the bias"));
  // The spin is reset to the kept bias in the three-decimal form it uses, not left showing the
  // typed 1.5.
  EXPECT_EQ(page_->GetBiasSpinForTesting()->GetTextCtrl()->GetValue(), wxString::Format("%0.3f", kept));
  EXPECT_EQ(page_->GetRecord().bias, kept);
  EXPECT_EQ(device_->GetConfig().channels[0].bias, kept);
}

TEST_F(SimpleChannelTest, WithoutADeviceNothingChanges) {
  // The panel has no device; the frame, as its parent, owns it.
  p5310_SimpleChannelPanel* loose = new p5310_SimpleChannelPanel(frame_);
  loose->SetChannel(0);
  // SetChannel alone gives the default record: it is named "Default", its type is item 0, and the
  // filter rows are shown.
  EXPECT_EQ(loose->GetRecord().name, "Default");
  EXPECT_EQ(loose->GetTypeBoxForTesting()->GetSelection(), 0);
  EXPECT_TRUE(loose->GetHighPassBoxForTesting()->IsShown());
  // Without a device even the record ignores a typed name. The full panel's record, by contrast,
  // still changes without one.
  loose->GetNameTextForTesting()->SetValue("X");
  EXPECT_EQ(loose->GetRecord().name, "Default");
}

class FullChannelTest : public Preamp5310PanelTest {
 protected:
  void SetUp() override {
    Preamp5310PanelTest::SetUp();
    // The dialog is built on the frame with no device, and tests that need one attach it to the
    // channels panel themselves. Page 2 is the third channel, named "EEG 3" under the config for
    // 250.
    dialog_ = new p5310_ChannelsSettingsDialog(frame_);
    channels_ = dialog_->GetChannelsPanel();
    page_ = channels_->GetPage(2);
  }
  void TearDown() override {
    // The dialog is destroyed here, before the base fixture's TearDown runs.
    dialog_->Destroy();
    Preamp5310PanelTest::TearDown();
  }
  p5310_ChannelsSettingsDialog* dialog_ = nullptr;
  p5310_ChannelsSettingsPanel* channels_ = nullptr;
  p5310_ChannelPanel* page_ = nullptr;
};

// With no device and no config the page shows blanks and defaults: an empty name, the "System"
// rate, no high pass chosen, a low pass of 40 and a gain of 1.
TEST_F(FullChannelTest, BeforeARecordAndWithoutADeviceOnlyTheRecordChanges) {
  EXPECT_EQ(page_->GetNameTextForTesting()->GetValue(), "");
  EXPECT_EQ(page_->GetDesiredRateBoxForTesting()->GetStringSelection(), "System");
  EXPECT_EQ(page_->GetHighPassBoxForTesting()->GetSelection(), wxNOT_FOUND);
  EXPECT_DOUBLE_EQ(page_->GetLowPassSpinForTesting()->GetValue(), 40.0);
  EXPECT_DOUBLE_EQ(page_->GetPreampGainSpinForTesting()->GetValue(), 1.0);
  page_->GetPgaGainBoxForTesting()->SetSelection(3);
  Fire(page_->GetPgaGainBoxForTesting(), wxEVT_COMBOBOX);
  EXPECT_EQ(page_->GetRecord().pga_gain, 3);
  // The PGA gain edit lands in the record, and no SetGain reaches the pod.
  EXPECT_EQ(usb_.pod().CountReceived("SetGain"), 0);
}

TEST_F(FullChannelTest, EachEditSendsItsCommand) {
  channels_->SetDevice(device_.get());
  Settle();
  channels_->SetConfig(p5310_config_lookup(250));
  EXPECT_EQ(page_->GetNameTextForTesting()->GetValue(), "EEG 3");
  EXPECT_EQ(page_->GetPgaGainBoxForTesting()->GetStringSelection(), "2");

  page_->GetDcTypeBoxForTesting()->SetSelection(1);
  Fire(page_->GetDcTypeBoxForTesting(), wxEVT_COMBOBOX);
  // Each combo and spin edit is checked in the unit's own fields: DC type 1, gain 7, and the low
  // pass 10.5 as 1050.
  EXPECT_EQ(unit().GetChannel(2).dcType, 1);
  page_->GetPgaGainBoxForTesting()->SetSelection(7);
  Fire(page_->GetPgaGainBoxForTesting(), wxEVT_COMBOBOX);
  EXPECT_EQ(unit().GetChannel(2).gain, 7);
  Enter(page_->GetLowPassSpinForTesting(), 10.5);
  EXPECT_EQ(unit().GetChannel(2).lowPass, 1050u);
  page_->GetDesiredRateBoxForTesting()->SetSelection(1);
  Fire(page_->GetDesiredRateBoxForTesting(), wxEVT_COMBOBOX);
  // Desired-rate item 1 sets the stream's sample rate to 5; no unit field is checked for it.
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(2)->GetSampleRate(), 5.0);

  // The unit takes effect on Enter only.
  page_->GetUnitTextForTesting()->SetValue("mV");
  // The text event from SetValue alone leaves the units at "uV". Only the Enter event commits "mV"
  // to both the stream and the config.
  EXPECT_EQ(device_->GetChannelStream(2)->GetUnits(), "uV");
  Fire(page_->GetUnitTextForTesting(), wxEVT_TEXT_ENTER);
  EXPECT_EQ(device_->GetChannelStream(2)->GetUnits(), "mV");
  EXPECT_EQ(device_->GetConfig().channels[2].unit, "mV");

  // The preamp offset and gain change the device without a command.
  const size_t sent = usb_.pod().ReceivedNames().size();
  Enter(page_->GetPreampOffsetSpinForTesting(), 2.5);
  EXPECT_EQ(device_->GetPreampOffset(2), 2.5f);
  Enter(page_->GetPreampGainSpinForTesting(), 10.0);
  // The stream's analog gain is the typed preamp gain times 49.259, here 492.59.
  EXPECT_DOUBLE_EQ(device_->GetChannelStream(2)->GetAnalogProperties().gain, 10.0 * 49.259);
  EXPECT_EQ(usb_.pod().ReceivedNames().size(), sent);
}

// Under the C locale a name and a unit typed beyond ASCII reach the device as
// typed (UTF-8) and are shown again as they were.
TEST_F(FullChannelTest, ANameAndUnitBeyondAsciiSurviveTheCLocale) {
  channels_->SetDevice(device_.get());
  channels_->SetConfig(device_->GetConfig());
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  page_->GetNameTextForTesting()->SetValue(wxString::FromUTF8("Kortex é"));
  // The name, like the unit below, is committed with an Enter event.
  Fire(page_->GetNameTextForTesting(), wxEVT_TEXT_ENTER);
  page_->GetUnitTextForTesting()->SetValue(wxString::FromUTF8("µV"));
  Fire(page_->GetUnitTextForTesting(), wxEVT_TEXT_ENTER);
  EXPECT_EQ(device_->GetChannelStream(2)->GetName(), "Kortex é");
  EXPECT_EQ(device_->GetChannelStream(2)->GetUnits(), "µV");
  EXPECT_EQ(device_->GetConfig().channels[2].name, "Kortex é");
  EXPECT_EQ(device_->GetConfig().channels[2].unit, "µV");
  // Loading another config and then the device's own again rebuilds the page. The fields shown
  // then come from the stored UTF-8 strings, not from what was typed.
  channels_->SetConfig(p5310_config_lookup(250));
  channels_->SetConfig(device_->GetConfig());
  EXPECT_EQ(page_->GetNameTextForTesting()->GetValue(), wxString::FromUTF8("Kortex é"));
  EXPECT_EQ(page_->GetUnitTextForTesting()->GetValue(), wxString::FromUTF8("µV"));
}

TEST_F(FullChannelTest, ARefusedHighPassIsShownAsTheUnitKeepsIt) {
  channels_->SetDevice(device_.get());
  Settle();
  channels_->SetConfig(device_->GetConfig());
  jex::test::MessageBoxRecorder boxes;
  // SetHighPass is refused once, so the box returns to item 0 and the record keeps a high pass of
  // 0.
  usb_.pod().RefuseNext("SetHighPass");
  page_->GetHighPassBoxForTesting()->SetSelection(2);
  Fire(page_->GetHighPassBoxForTesting(), wxEVT_COMBOBOX);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(page_->GetHighPassBoxForTesting()->GetSelection(), 0);
  EXPECT_EQ(page_->GetRecord().high_pass, 0);

  // The dialog is sized to its best size, shown and pumped, so it handles its pending events
  // before CheckScreenshot; it is hidden again afterwards.
  dialog_->SetSize(dialog_->GetBestSize());
  dialog_->Show();
  jex::test::PumpEvents();
  CheckScreenshot(dialog_, "p5310_channel_panel", wxSize(250, 300));
  dialog_->Hide();
}

}  // namespace
