// The receiver's settings panel with its stream and signal-strength pages,
// against the emulated receiver.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "devices/gui/PodControlPanelFactory.h"
#include "devices/rf/gui/RfPanelFixture.h"
#include "devices/rf/gui/RfSignalBar.h"
#include "devices/rf/gui/p5463_PodConfigPanel.h"
#include "devices/rf/gui/p5463_PodLCDPanel.h"
#include "devices/rf/gui/p5463_ReceiverControlPanel.h"
#include "devices/rf/gui/p5463_SettingsPanel.h"
#include "support/ScopedLocale.h"

namespace {

using namespace rfgui_test;
using Rows = p5463_ReceiverControlPanel;
using Stream = podsim::EmulatedReceiver::Stream;

class ReceiverPanelsTest : public RfPanelFrame {
 protected:
  // Opens a receiver of the given type and returns a settings panel whose config page has zeroed
  // timings; calling SetDevice is left to each test.
  p5463_SettingsPanel* Build(uint16_t type = 17) {
    Open(type);
    auto* panel = new p5463_SettingsPanel(frame_);
    panel->GetConfigPanelForTesting()->SetTiming({0, 0, 0, 0});
    Fill(panel);
    return panel;
  }
  // A BIO pod heard on A's channel, feeding stream `stream`.
  int BioPodOn(int stream, uint8_t rssi) {
    podsim::EmulatedRfPod pod;
    pod.deviceType = 19;
    // An id of 60 + stream keeps each pod distinct, and the receiver's stream entry names the same
    // type and id.
    pod.id = static_cast<uint16_t>(60 + stream);
    pod.rssi = rssi;
    const int index = emulated_->receiver->AddRfPod(pod);
    emulated_->receiver->SetStream(stream, {19, pod.id, 3, 1, true, 0});
    return index;
  }
};

TEST_F(ReceiverPanelsTest, TheFactorysPanelOfAnEuReceiverHasTheEuListsAndItsPagesWork) {
  Open(25);
  // The factory picks the panel for this receiver; dynamic_cast yields null if it made another
  // kind.
  auto* panel = dynamic_cast<p5463_SettingsPanel*>(CreatePodControlPanel(frame_, receiver_.get()));
  ASSERT_NE(panel, nullptr);
  Fill(panel);
  Settle();
  EXPECT_EQ(panel->GetDevice(), receiver_.get());
  EXPECT_EQ(panel->GetFirmwareLabelForTesting()->GetLabel(), "Firmware 2.4.17");
  EXPECT_EQ(panel->GetName(), "Wireless EEG/EMG/BIO Settings Panel");
  wxNotebook* notebook = panel->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 3u);
  EXPECT_EQ(notebook->GetPageText(0), "Channels");
  EXPECT_EQ(notebook->GetPageText(1), "Config");
  EXPECT_EQ(notebook->GetPageText(2), "LCD/RSSI");
  p5463_PodConfigPanel* config = panel->GetConfigPanelForTesting();
  for (int tr = 0; tr < 2; ++tr) {
    // Type 25 gives eight channels per transceiver, and both transceivers read 868.1 Mhz.
    ASSERT_EQ(config->GetChannelChoice(tr)->GetCount(), 8u);
    EXPECT_EQ(config->GetChannelChoice(tr)->GetString(7), "7");
    EXPECT_EQ(config->GetFrequencyLabel(tr)->GetLabel(), "868.1 Mhz");
  }

  // "Use" sends the switch to the receiver and colours the row at once.
  p5463_ReceiverControlPanel* rowsB = panel->GetReceiverPanelForTesting(1);
  rowsB->GetUseBoxForTesting(2)->SetValue(true);
  // SetValue sends no event, so Fire delivers the click that sends the request.
  Fire(rowsB->GetUseBoxForTesting(2), wxEVT_CHECKBOX, 1);
  ASSERT_EQ(RequestsOf(113).size(), 1u);
  // Request 113 carries stream 6 (B's row 2 is stream 4 + 2) followed by 01 for on.
  EXPECT_EQ(RequestsOf(113)[0].data, "0601");
  EXPECT_TRUE(emulated_->receiver->GetStream(6).enabled);
  EXPECT_EQ(rowsB->GetDeviceLabelForTesting(2)->GetBackgroundColour(), Rows::kEnabledColour);
  EXPECT_TRUE(receiver_->GetStreamConfig(6).enabled);

  // Locks reach the rows and the channel controls; 1 frees them again.
  panel->SetState(2);
  EXPECT_FALSE(rowsB->GetUseBoxForTesting(0)->IsEnabled());
  EXPECT_FALSE(rowsB->GetNameBoxForTesting(0)->IsEnabled());
  EXPECT_FALSE(config->GetChannelChoice(0)->IsEnabled());
  panel->SetState(3);
  EXPECT_TRUE(rowsB->GetNameBoxForTesting(0)->IsEnabled());
  EXPECT_FALSE(rowsB->GetClearButtonForTesting(0)->IsEnabled());
  panel->SetState(1);
  EXPECT_TRUE(rowsB->GetClearButtonForTesting(0)->IsEnabled());
  EXPECT_TRUE(config->GetConnectButtonForTesting()->IsEnabled());
  EXPECT_EQ(panel->GetState(), 1);
}

TEST_F(ReceiverPanelsTest, TypesOtherThanTheReceiversAreToldAndTakenAsNa) {
  p5463_SettingsPanel* panel = Build(17);
  podsim::SimIdentity identity = emulated_->pod().GetIdentity();
  // Type 30 is no receiver type the panel knows, so it shows one message and falls back to the
  // 92-channel list.
  identity.deviceType = 30;
  emulated_->pod().SetIdentity(identity);
  jex::test::MessageBoxRecorder boxes;
  panel->SetDevice(receiver_.get());
  Settle();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Invalid device type 30");
  EXPECT_EQ(panel->GetConfigPanelForTesting()->GetChannelChoice(0)->GetCount(), 92u);

  // No receiver: nothing read, every page disabled.
  panel->Destroy();
  // A fresh panel with a null device reads nothing: the firmware shows a placeholder and every
  // page is disabled.
  p5463_SettingsPanel* empty = Build(17);
  empty->SetDevice(nullptr);
  EXPECT_EQ(empty->GetFirmwareLabelForTesting()->GetLabel(), "Firmware ?.?.?");
  EXPECT_FALSE(empty->GetReceiverPanelForTesting(0)->IsEnabled());
  EXPECT_FALSE(empty->GetReceiverPanelForTesting(1)->IsEnabled());
  EXPECT_FALSE(empty->GetConfigPanelForTesting()->IsEnabled());
  EXPECT_FALSE(empty->GetLcdPanelForTesting()->IsEnabled());
}

TEST_F(ReceiverPanelsTest, StreamRows) {
  p5463_SettingsPanel* panel = Build();
  // B gets a 5311 on stream 4 beside a 5462 on stream 5, and A gets a 5311 on stream 0; ReadState
  // loads these before stream 0 is enabled.
  emulated_->receiver->SetStream(4, {23, 9, 1, 200});
  emulated_->receiver->SetStream(5, {20, 8, 3, 11});
  emulated_->receiver->SetStream(0, {23, 9, 1, 200});
  receiver_->ReadState();
  receiver_->SetStreamEnabled(0, true);
  panel->SetDevice(receiver_.get());
  Settle();
  p5463_ReceiverControlPanel* rowsA = panel->GetReceiverPanelForTesting(0);
  p5463_ReceiverControlPanel* rowsB = panel->GetReceiverPanelForTesting(1);
  // A 5311 beside a 5462 on B is let go; A keeps its 5311.
  EXPECT_EQ(rowsB->GetDeviceLabelForTesting(0)->GetLabel(), "???");
  EXPECT_EQ(rowsB->GetTypeLabelForTesting(0)->GetLabel(), "Unused");
  EXPECT_EQ(rowsB->GetNameBoxForTesting(0)->GetValue(), "UNUSED");
  EXPECT_EQ(rowsB->GetDeviceLabelForTesting(1)->GetLabel(), "5462");
  EXPECT_EQ(rowsB->GetIdLabelForTesting(1)->GetLabel(), "8");
  EXPECT_EQ(rowsB->GetRateLabelForTesting(1)->GetLabel(), "10.000000");
  EXPECT_EQ(rowsB->GetTypeLabelForTesting(1)->GetLabel(), "BIO");
  EXPECT_EQ(rowsA->GetDeviceLabelForTesting(0)->GetLabel(), "5311");
  EXPECT_EQ(rowsA->GetNameBoxForTesting(0)->GetValue(), "EEGA 1");
  EXPECT_TRUE(rowsA->GetUseBoxForTesting(0)->GetValue());
  EXPECT_EQ(rowsA->GetDeviceLabelForTesting(0)->GetBackgroundColour(), Rows::kEnabledColour);
  EXPECT_EQ(rowsA->GetDeviceLabelForTesting(1)->GetBackgroundColour(), Rows::kDisabledColour);
  CheckScreenshot(panel, "p5463_settings_panel", &Rows::kEnabledColour);

  // Names follow every keystroke; an empty box keeps the name.
  rowsA->GetNameBoxForTesting(0)->SetValue("Hippocampus");
  EXPECT_EQ(receiver_->GetDataStream(0)->GetName(), "Hippocampus");
  rowsA->GetNameBoxForTesting(0)->SetValue("");
  EXPECT_EQ(receiver_->GetDataStream(0)->GetName(), "Hippocampus");
  EXPECT_EQ(emulated_->Count("SetStreamInfo"), 0);

  // Clear: the stream goes back to "UNUSED" here and on the receiver.
  Press(rowsB->GetClearButtonForTesting(1));
  EXPECT_EQ(emulated_->receiver->GetStream(5), (Stream{0, 0, 0, 1}));
  EXPECT_EQ(rowsB->GetDeviceLabelForTesting(1)->GetLabel(), "???");
  // The receiver not answering: the row stays as it was, and says so.
  emulated_->pod().SetSilent(true);
  // Both the Clear and the use-box request fail against the silent receiver; each shows a box, and
  // the row, the use box and the stream config keep their values.
  receiver_->GetPacketEngine()->replyTimeout = 150;
  jex::test::MessageBoxRecorder boxes;
  Press(rowsA->GetClearButtonForTesting(0));
  rowsA->GetUseBoxForTesting(0)->SetValue(false);
  Fire(rowsA->GetUseBoxForTesting(0), wxEVT_CHECKBOX, 0);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(rowsA->GetDeviceLabelForTesting(0)->GetLabel(), "5311");
  EXPECT_TRUE(rowsA->GetUseBoxForTesting(0)->GetValue());
  EXPECT_TRUE(receiver_->GetStreamConfig(0).enabled);
  EXPECT_EQ(receiver_->GetStreamConfig(0).device_type, 23);
}

// Under the C locale a stream name typed beyond ASCII reaches the receiver as
// typed (UTF-8) and the rows show it again when read anew.
TEST_F(ReceiverPanelsTest, AStreamNameBeyondAsciiSurvivesTheCLocale) {
  p5463_SettingsPanel* panel = Build();
  emulated_->receiver->SetStream(0, {23, 9, 1, 200});
  receiver_->ReadState();
  panel->SetDevice(receiver_.get());
  p5463_ReceiverControlPanel* rowsA = panel->GetReceiverPanelForTesting(0);
  // The C locale is set after SetDevice, so only the name edits run under it.
  jex::test::ScopedLocale c("C");
  ASSERT_TRUE(c.IsSet());
  rowsA->GetNameBoxForTesting(0)->SetValue(wxString::FromUTF8("Hippocampe é µV"));
  EXPECT_EQ(receiver_->GetDataStream(0)->GetName(), "Hippocampe é µV");
  EXPECT_EQ(receiver_->GetStreamConfig(0).name, "Hippocampe é µV");
  // ChangeValue sends no event, so the stored name stays, and RefreshFromDevice must then show it
  // again.
  rowsA->GetNameBoxForTesting(0)->ChangeValue("");
  rowsA->RefreshFromDevice();
  EXPECT_EQ(rowsA->GetNameBoxForTesting(0)->GetValue(), wxString::FromUTF8("Hippocampe é µV"));
}

TEST_F(ReceiverPanelsTest, StrengthsReachTheBarsThroughTheGuiThread) {
  p5463_SettingsPanel* panel = Build();
  // A BIO pod with strength 80 feeds stream 0, and the GetStreamInfo query confirms the receiver
  // answers before any strengths are sent.
  const int pod = BioPodOn(0, 80);
  panel->SetDevice(receiver_.get());
  Settle();
  ASSERT_EQ(receiver_->GetStreamInfo(0, nullptr, nullptr, nullptr, nullptr), kPodOk);
  p5463_PodLCDPanel* lcd = panel->GetLcdPanelForTesting();

  // While the page is hidden, strengths are ignored.
  emulated_->receiver->Transmit(pod, 1);
  // The LCD page is not shown, so pumping events leaves the strength at 0.
  jex::test::PumpEvents(100);
  EXPECT_EQ(lcd->GetStrengthControlForTesting(0)->GetValue(), 0);

  panel->GetNotebook()->SetSelection(p5463_SettingsPanel::kLcdPage);
  jex::test::PumpEvents();
  ASSERT_TRUE(lcd->IsShownForUpdates());
  emulated_->receiver->Transmit(pod, 1);
  // PumpUntil runs the event loop until the handed-over strength reaches the control.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return lcd->GetStrengthControlForTesting(0)->GetValue() == 80; }));
  // Strength 80 draws bar 0 at 16 in yellow; bar 6 is B's third stream, so it is named B3.
  EXPECT_EQ(lcd->GetBar(0)->GetValue(), 16);
  EXPECT_EQ(lcd->GetBar(0)->GetBarColour(), wxColour(240, 240, 10));
  EXPECT_EQ(lcd->GetBar(1)->GetValue(), 0);
  EXPECT_EQ(lcd->GetBar(6)->GetName(), " RSSI B3 ");
  const wxColour yellow(240, 240, 10);
  CheckScreenshot(lcd, "p5463_lcd_panel", &yellow);

  // The LCD switch goes out without waiting.
  lcd->GetLcdBoxForTesting()->SetValue(false);
  Fire(lcd->GetLcdBoxForTesting(), wxEVT_CHECKBOX, 0);
  // The LCD switch is sent without waiting for a reply, so the test waits until the emulator
  // receives it and turns the LCD off.
  ASSERT_TRUE(emulated_->pod().WaitForReceived("LCD_Control", 1, std::chrono::seconds(30)));
  EXPECT_TRUE(WaitUntil([&] { return !emulated_->receiver->IsLcdOn(); }));

  // Changing pages reads the rows again.
  receiver_->SetStreamName(0, "Renamed");
  panel->GetNotebook()->SetSelection(p5463_SettingsPanel::kChannelsPage);
  jex::test::PumpEvents();
  EXPECT_EQ(panel->GetReceiverPanelForTesting(0)->GetNameBoxForTesting(0)->GetValue(), "Renamed");
}

TEST_F(ReceiverPanelsTest, StrengthsAfterThePanelWentDoNoHarm) {
  p5463_SettingsPanel* panel = Build();
  const int pod = BioPodOn(0, 90);
  panel->SetDevice(receiver_.get());
  Settle();
  ASSERT_EQ(receiver_->GetStreamInfo(0, nullptr, nullptr, nullptr, nullptr), kPodOk);
  panel->GetNotebook()->SetSelection(p5463_SettingsPanel::kLcdPage);
  jex::test::PumpEvents();
  // Strengths keep coming while the panel goes: hand-overs already queued go
  // with the window, later ones find no callback.
  for (int i = 0; i < 20; ++i) emulated_->receiver->Transmit(pod, 1);
  panel->Destroy();
  for (int i = 0; i < 20; ++i) emulated_->receiver->Transmit(pod, 1);
  jex::test::PumpEvents(200);
  // Sequence 39 marks the last of the forty transmissions, so the decoder kept handling strengths
  // after the panel went.
  EXPECT_TRUE(WaitUntil([&] { return receiver_->GetDecoderForTesting().GetLastSequenceForTesting(0) == 39; }));
  jex::test::PumpEvents(100);
}

}  // namespace
