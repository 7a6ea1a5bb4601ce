// The receiver's pod configuration page and the RF pods' own panels, against
// the emulated receiver relaying to its emulated pods.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "devices/rf/gui/RfPanelFixture.h"
#include "devices/rf/gui/RfPodControlPanels.h"
#include "devices/rf/gui/p5463_PodConfigPanel.h"

namespace {

using namespace rfgui_test;
using Panel = p5463_PodConfigPanel;

class PodConfigPanelTest : public RfPanelFrame {
 protected:
  // Opens an emulated receiver of the given type, then builds the panel on the frame with all four
  // timing values zero; it has no receiver until Attach.
  void Build(uint16_t type = 17) {
    Open(type);
    panel_ = new Panel(frame_);
    panel_->SetTiming({0, 0, 0, 0});
    Fill(panel_);
  }
  void Attach() {
    // Band 2 for a type 25 receiver, 1 otherwise; ChannelsReadBack shows type 25 reading the
    // eight-entry list and type 17 the 92-entry one.
    panel_->SetBand(emulated_->receiver->GetDeviceType() == 25 ? 2 : 1);
    // SetDevice reads the channels from the receiver, so calling Attach again picks up tunings
    // changed on the emulator in the meantime.
    panel_->SetDevice(receiver_.get());
    Settle();
  }
  wxButton* Button(int id) { return static_cast<wxButton*>(panel_->FindWindow(id)); }
  int AddPod(uint16_t type, uint16_t id) {
    // The tests check these values after read-back: correction 30 shows as 2.47 V and channel 3 as
    // 904.25 Mhz, and Set must send them back unchanged.
    podsim::EmulatedRfPod pod;
    pod.deviceType = type;
    pod.id = id;
    pod.vrefCorrection = 30;
    pod.bias1 = 101;
    pod.bias2 = 203;
    pod.secondsPerSample = 4;
    pod.channel2 = true;
    pod.channel = 3;
    const int index = emulated_->receiver->AddRfPod(pod);
    // Puts the pod in reach so Connect finds it; PodsOfNoFamilyAndThe5466 relies on a second
    // AddPod being the pod connected next.
    emulated_->receiver->SetPodInReach(index);
    return index;
  }

  Panel* panel_ = nullptr;
};

TEST_F(PodConfigPanelTest, A5462ReadBackAndWrittenThroughTheRelay) {
  Build();
  const int pod = AddPod(20, 7);
  Attach();
  jex::test::MessageBoxRecorder boxes;
  // Connecting reads the pod back; type 20 selects the 5462 panel and group, hides the 5461 panel
  // and disables the 5311 group.
  Press(panel_->GetConnectButtonForTesting());
  EXPECT_EQ(panel_->GetTypeLabelForTesting()->GetLabel(), "5462 NA x2");
  EXPECT_EQ(panel_->GetIdLabelForTesting()->GetLabel(), "7");
  EXPECT_FALSE(panel_->GetConnectButtonForTesting()->IsEnabled());
  EXPECT_TRUE(panel_->GetDisconnectButton()->IsEnabled());
  RfBioPodControlPanel* podPanel = panel_->Get5462PanelForTesting();
  EXPECT_TRUE(podPanel->IsShown());
  EXPECT_FALSE(panel_->Get5461PanelForTesting()->IsShown());
  EXPECT_TRUE(panel_->Get5462GroupForTesting()->IsEnabled());
  EXPECT_FALSE(panel_->Get5311GroupForTesting()->IsEnabled());
  ASSERT_TRUE(podPanel->IsReadBack());
  EXPECT_NEAR(podPanel->GetVrefControl()->GetValue(), 2.47, 1e-6);
  EXPECT_NEAR(podPanel->GetBias1ControlForTesting()->GetValue(), 0.499, 1e-9);  // 0.4993 V shown with three decimals
  EXPECT_TRUE(podPanel->GetUseChannel2BoxForTesting()->GetValue());
  EXPECT_EQ(podPanel->GetIdControlForTesting()->GetValue(), 7);
  EXPECT_EQ(podPanel->GetSamplesControlForTesting()->GetValue(), 4);
  EXPECT_EQ(podPanel->GetChannelLabelForTesting()->GetLabel(), "RF Channel 3, 904.25 Mhz");
  CheckScreenshot(panel_->Get5462GroupForTesting(), "rf_pod_5462_panel");

  // Set sends the eight commands, the correction read (30) among them as it was.
  emulated_->pod().ClearReceived();
  // The log was cleared just before, so RequestIds holds only what Set sends.
  Press(podPanel->GetSetButtonForTesting());
  const std::vector<unsigned> ids = RequestIds();
  const std::vector<unsigned> expected = {0x1072, 0x1068, 0x106E, 0x1065, 0x1064, 0x1067, 0x1070, 0x106C};
  ASSERT_GE(ids.size(), expected.size());
  // Order matters: the first eight requests must match exactly, and later ones are not checked.
  EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.begin() + 8), expected);
  // Payloads are hex: 0x1E is the correction 30, and 0x65CB below packs bias1 101 (0x65) followed
  // by bias2 203 (0xCB).
  EXPECT_EQ(RequestsOf(0x1072)[0].data, "1E");
  EXPECT_EQ(RequestsOf(0x1068)[0].data, "65CB");
  EXPECT_EQ(RequestsOf(0x1064)[0].data, "14");
  EXPECT_EQ(RequestsOf(0x1067)[0].data, "0003");
  // The emulator keeps the values as read, and Set raises the configuration flag.
  const podsim::EmulatedRfPod kept = emulated_->receiver->GetRfPod(pod);
  EXPECT_EQ(kept.vrefCorrection, 30);
  EXPECT_EQ(kept.bias1, 101);
  EXPECT_EQ(kept.bias2, 203);
  EXPECT_EQ(kept.id, 7);
  EXPECT_TRUE(kept.configFlag);
  EXPECT_TRUE(podPanel->IsEnabled());

  // Writing the pod on A's first stream: the pod moves to A's channel and the
  // receiver's two streams take it, named and scaled.
  emulated_->receiver->SetTuning(0, {9, 0});
  Attach();  // reads the channels again
  Press(Button(Panel::kWrite5462Id));
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].message;
  EXPECT_EQ(emulated_->receiver->GetRfPod(pod).channel, 9);
  // With its second channel on, the pod (type 20, id 7) takes both of A's first two streams.
  EXPECT_EQ(emulated_->receiver->GetStream(0), (podsim::EmulatedReceiver::Stream{20, 7, 3, 4, false, 30}));
  EXPECT_EQ(emulated_->receiver->GetStream(1), (podsim::EmulatedReceiver::Stream{20, 7, 3, 4, false, 30}));
  EXPECT_EQ(receiver_->GetDataStream(0)->GetName(), "BIO 7 1");
  EXPECT_EQ(receiver_->GetDataStream(1)->GetName(), "BIO 7 2");
  // Stream scaling follows the read-back reference of 2.47 V.
  EXPECT_DOUBLE_EQ(receiver_->GetStreamConfig(1).analog.vrefPlus, 2.47);
  EXPECT_EQ(panel_->GetTypeLabelForTesting()->GetLabel(), "5462 NA x2");  // connected afresh
  EXPECT_TRUE(panel_->IsEnabled());

  // Two channels on an odd slot would put the second one beyond the slot's
  // pair: refused before anything is written.
  const int writes = emulated_->Count("SetStreamInfo");
  // Slot 1 with a two-channel pod would spill past its pair, so the write stops with a message
  // naming the allowed slots and sends no SetStreamInfo.
  Choose(panel_->GetStreamChoice(5462), 1);
  Press(Button(Panel::kWrite5462Id));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].message.Find("stream 1 or 3"), wxNOT_FOUND);
  EXPECT_EQ(emulated_->Count("SetStreamInfo"), writes);
  EXPECT_EQ(emulated_->Count("5462_SetFreq"), 2);
  EXPECT_TRUE(panel_->IsEnabled());
}

TEST_F(PodConfigPanelTest, AFailedReadBackWritesNothing) {
  Build();
  const int pod = AddPod(26, 12);
  Attach();
  // A responder returning no replies leaves the 5461 bias read unanswered, so read-back fails for
  // this type 26 pod.
  emulated_->pod().SetResponder("5461_GetBias",
                                [](const std::vector<podsim::SimValue>&) { return std::vector<podsim::SimReply>{}; });
  jex::test::MessageBoxRecorder boxes;
  Press(panel_->GetConnectButtonForTesting());
  RfBioPodControlPanel* podPanel = panel_->Get5461PanelForTesting();
  ASSERT_TRUE(podPanel->IsShown());
  EXPECT_FALSE(podPanel->IsReadBack());
  // An answered Ping shows that the receiver heard all written before it
  // (the unanswered read's resend too).
  ASSERT_EQ(receiver_->Query("Ping"), kPodOk);
  emulated_->pod().ClearReceived();
  // Set on a panel that was not read back shows one refusal and sends no pod command; the second
  // Ping flushes anything queued before the check.
  Press(podPanel->GetSetButtonForTesting());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].message.Find("Nothing was written"), wxNOT_FOUND);
  ASSERT_EQ(receiver_->Query("Ping"), kPodOk);
  EXPECT_TRUE(emulated_->pod().ReceivedNames().empty());
  EXPECT_EQ(emulated_->receiver->GetRfPod(pod).id, 12);
}

TEST_F(PodConfigPanelTest, ChannelsAreSetOnlyWhenTheReceiverTakesThem) {
  Build();
  Attach();
  // Type 17 lists 92 channels, 0.25 Mhz apart from 903.5 Mhz: indices 0-45 are band 0 and 46-91
  // are band 8, so index 46 shows 915 Mhz.
  EXPECT_EQ(panel_->GetChannelChoice(0)->GetCount(), 92u);
  // Answers the confirmation with No, so pressing Set sends nothing and the stored channel stays
  // 0.
  jex::test::MessageBoxRecorder no(wxNO);
  Choose(panel_->GetChannelChoice(0), 46);
  EXPECT_EQ(panel_->GetFrequencyLabel(0)->GetLabel(), "915 Mhz");
  emulated_->pod().ClearReceived();
  Press(Button(Panel::kSetAId));
  EXPECT_TRUE(emulated_->pod().Received().empty());  // declined: nothing sent
  EXPECT_EQ(panel_->GetChannel(0), 0);

  {
    jex::test::MessageBoxRecorder yes(wxYES);
    Press(Button(Panel::kSetAId));
    // Two boxes appear: first the warning to confirm, then the outcome.
    ASSERT_EQ(yes.shown().size(), 2u);
    EXPECT_EQ(yes.shown()[0].caption, "Warning");
    EXPECT_EQ(yes.shown()[1].message, "Channel Changed");
  }
  // Index 46 goes out as channel 0 on band 8, and SetStreamInfo has been sent four times.
  EXPECT_EQ(emulated_->receiver->GetTuning(0), (podsim::EmulatedReceiver::Tuning{0, 8}));
  EXPECT_EQ(emulated_->Count("SetStreamInfo"), 4);
  EXPECT_EQ(panel_->GetChannel(0), 46);

  // Index 91 on B goes out as (45, 8); the receiver refusing it keeps the
  // channel it had, on the receiver and in the panel.
  emulated_->pod().SetResponder("SetFreq",
                                [](const std::vector<podsim::SimValue>&) { return std::vector<podsim::SimReply>{}; });
  Choose(panel_->GetChannelChoice(1), 91);
  {
    jex::test::MessageBoxRecorder yes(wxYES);
    Press(Button(Panel::kSetBId));
    ASSERT_EQ(yes.shown().size(), 2u);
    EXPECT_EQ(yes.shown()[1].message, "Error: Channel NOT Changed");
  }
  // The payload of request 107 is 01 for transceiver B, then 0x2D = 45 (91 - 46) and band 08.
  EXPECT_EQ(RequestsOf(107).back().data, "012D08");
  // The refused change leaves B at index 0, which is 903.5 Mhz.
  EXPECT_EQ(panel_->GetChannel(1), 0);
  EXPECT_EQ(panel_->GetChannelChoice(1)->GetSelection(), 0);
  EXPECT_EQ(panel_->GetFrequencyLabel(1)->GetLabel(), "903.5 Mhz");
  EXPECT_TRUE(panel_->IsEnabled());

  // Cancel puts the stored channel back without sending.
  Choose(panel_->GetChannelChoice(0), 3);
  // Cancel restores the selection from the stored channel 46 without sending anything.
  Press(Button(Panel::kCancelAId));
  EXPECT_EQ(panel_->GetChannelChoice(0)->GetSelection(), 46);
}

TEST_F(PodConfigPanelTest, ChannelsReadBack) {
  // Each row holds the receiver type, the (channel, band) the receiver reports for A, the expected
  // label, and the selected index; an invalid reply falls back to index 0.
  struct Row {
    uint16_t type;
    podsim::EmulatedReceiver::Tuning reply;
    const char* label;
    int index;
  } rows[] = {
      {17, {46, 0}, "Invalid Channel 46", 0}, {17, {5, 8}, "916.25 Mhz", 51},
      {17, {3, 16}, "Invalid Band 16", 0},    {25, {7, 16}, "869.7 Mhz", 7},
      {25, {8, 16}, "Invalid Channel 8", 0},  {25, {1, 4}, "Invalid Band 4", 0},
  };
  // For type 17, band 0 holds channels 0-45, so 46 is invalid and (5, 8) is index 46 + 5 = 51; for
  // type 25, band 16 holds eight channels, so 8 is out of range.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Build(row.type);
    emulated_->receiver->SetTuning(0, row.reply);
    Attach();
    EXPECT_EQ(panel_->GetFrequencyLabel(0)->GetLabel(), row.label);
    EXPECT_EQ(panel_->GetChannelChoice(0)->GetSelection(), row.index);
    EXPECT_EQ(panel_->GetChannel(0), row.index);
    // Destroys this panel so the next row's Build makes a fresh one against a newly opened
    // receiver.
    panel_->Destroy();
  }
}

TEST_F(PodConfigPanelTest, PodsOfNoFamilyAndThe5466) {
  Build();
  // A type 25 pod belongs to no family the panel knows, so connecting shows "Unknown" and no pod
  // panel.
  AddPod(25, 3);
  Attach();
  Press(panel_->GetConnectButtonForTesting());
  EXPECT_EQ(panel_->GetTypeLabelForTesting()->GetLabel(), "Unknown");
  EXPECT_FALSE(panel_->Get5461PanelForTesting()->IsShown());
  EXPECT_FALSE(panel_->Get5462PanelForTesting()->IsShown());
  EXPECT_FALSE(panel_->Get5311PanelForTesting()->IsShown());
  EXPECT_FALSE(panel_->GetConnectButtonForTesting()->IsEnabled());
  EXPECT_TRUE(panel_->GetDisconnectButton()->IsEnabled());
  // Disconnect resets the type and id labels to their no-pod texts and enables Connect again for
  // the next pod.
  Press(panel_->GetDisconnectButton());
  EXPECT_EQ(panel_->GetTypeLabelForTesting()->GetLabel(), "Unknown Device");
  EXPECT_EQ(panel_->GetIdLabelForTesting()->GetLabel(), "-1");

  // A 5466 goes through the 5311 group; its preset fills B's four streams.
  const int pod = AddPod(28, 21);
  Press(panel_->GetConnectButtonForTesting());
  p5311_ControlPanel* podPanel = panel_->Get5311PanelForTesting();
  ASSERT_TRUE(podPanel->IsShown());
  ASSERT_TRUE(podPanel->IsReadBack());
  // Receiver choice 1 is B, so the preset goes to streams 4-7.
  Choose(panel_->GetReceiverChoice(5311), 1);
  Choose(podPanel->GetConfigurationChoice(), 1);         // "EEGx2 EMG BIO SL"
  Choose(podPanel->GetSampleRateChoiceForTesting(), 4);  // 500
  jex::test::MessageBoxRecorder boxes;
  Press(Button(Panel::kWrite5311Id));
  EXPECT_TRUE(boxes.shown().empty());
  using Stream = podsim::EmulatedReceiver::Stream;
  // Streams 4 and 6 take the rate 500 while stream 7 holds 1, and the names follow the preset's
  // EEG, EMG and BIO layout.
  EXPECT_EQ(emulated_->receiver->GetStream(4), (Stream{28, 21, 1, 500}));
  EXPECT_EQ(emulated_->receiver->GetStream(6), (Stream{28, 21, 2, 500}));
  EXPECT_EQ(emulated_->receiver->GetStream(7), (Stream{28, 21, 3, 1}));
  EXPECT_EQ(receiver_->GetDataStream(4)->GetName(), "EEGB 1");
  EXPECT_EQ(receiver_->GetDataStream(6)->GetName(), "EMGB");
  EXPECT_EQ(receiver_->GetDataStream(7)->GetName(), "BIOB");
  EXPECT_EQ(receiver_->GetStreamConfig(4).sample_rate, 500);
  EXPECT_EQ(emulated_->receiver->GetRfPod(pod).band, 0);
  EXPECT_EQ(panel_->GetTypeLabelForTesting()->GetLabel(), "5466 NA");

  // The receiver no longer answers: the write says so and the panel is usable again.
  emulated_->pod().SetSilent(true);
  // Sets the reply timeout so each request to the silent emulator times out and the write reports
  // the failure.
  receiver_->GetPacketEngine()->replyTimeout = 150;
  Press(Button(Panel::kWrite5311Id));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Unable to set frequency.  Check connection.");
  EXPECT_TRUE(panel_->IsEnabled());
}

TEST_F(PodConfigPanelTest, WithoutReceiverNothingIsSent) {
  Build();
  // With no receiver the panel disables itself, and none of the button presses below may send
  // anything.
  panel_->SetBand(1);
  panel_->SetDevice(nullptr);
  EXPECT_FALSE(panel_->IsEnabled());
  for (int id : {Panel::kSetAId, Panel::kChannelClearAId, Panel::kConnectId, Panel::kDisconnectId, Panel::kWrite5461Id,
                 Panel::kWrite5462Id, Panel::kWrite5311Id})
    Press(Button(id));
  EXPECT_TRUE(emulated_->pod().Received().empty());
  // Lock states reach the channel controls and Connect.
  panel_->SetState(3);
  EXPECT_FALSE(Button(Panel::kSetAId)->IsThisEnabled());
  EXPECT_FALSE(panel_->GetConnectButtonForTesting()->IsThisEnabled());
  panel_->SetState(1);
  EXPECT_TRUE(Button(Panel::kSetBId)->IsThisEnabled());
  EXPECT_TRUE(panel_->GetConnectButtonForTesting()->IsThisEnabled());
  jex::test::MessageBoxRecorder boxes;
  // An unknown band shows one message and keeps band 1.
  panel_->SetBand(5);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Invalid RFType =  5");
  EXPECT_EQ(panel_->GetBand(), 1);
}

class PodPanelsTest : public RfPanelFrame {};

TEST_F(PodPanelsTest, The5311Panel) {
  Open();
  podsim::EmulatedRfPod pod;
  // The pod is on band 8, channel 5, with rate 350 and configuration 12, neither of which the
  // panel lists.
  pod.deviceType = 23;
  pod.id = 40;
  pod.sampleRate = 350;
  pod.configuration = 12;
  pod.band = 8;
  pod.channel = 5;
  const int index = emulated_->receiver->AddRfPod(pod);
  p5311_CommandSet set;
  auto* panel = new p5311_ControlPanel(frame_);
  // A pauseMs of 0 removes the waits between commands.
  panel->pauseMs = 0;
  // Without a command set nothing acts.
  Press(panel->GetSetButtonForTesting());
  Press(panel->GetClearButtonForTesting());
  panel->UpdateFromPod();
  Settle();
  EXPECT_EQ(panel->GetChannelLabelForTesting()->GetLabel(), "RF Channel #X");
  EXPECT_EQ(panel->GetIdControlForTesting()->GetMax(), 65520);
  EXPECT_EQ(panel->GetIdControlForTesting()->GetMin(), 1);
  EXPECT_DOUBLE_EQ(panel->GetBiasControlForTesting()->GetMin(), -1.2325);

  // Binding the set and connecting the pod through the receiver lets UpdateFromPod read the pod
  // back.
  set.Bind(receiver_.get());
  ASSERT_EQ(receiver_->Query("ConnectRFPod"), kPodOk);
  panel->commandSet = &set;
  panel->UpdateFromPod();
  Settle();
  EXPECT_TRUE(panel->IsReadBack());
  // For unlisted values, the rate falls back to selection 0 and the configuration gets no
  // selection.
  EXPECT_EQ(panel->GetSampleRateChoiceForTesting()->GetSelection(), 0);  // 350 is not in the list
  EXPECT_EQ(panel->GetConfigurationChoice()->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(panel->GetChannelLabelForTesting()->GetLabel(), "RF Channel 51, 916.25 Mhz");
  EXPECT_EQ(panel->GetIdControlForTesting()->GetValue(), 40);

  // No configuration chosen: nothing is written.
  jex::test::MessageBoxRecorder boxes;
  emulated_->pod().ClearReceived();
  // With no configuration chosen, Set shows one message and sends nothing.
  Press(panel->GetSetButtonForTesting());
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(emulated_->pod().Received().empty());

  // No rate chosen (typed text) sends 200; six commands in order.
  panel->GetConfigurationChoice()->SetSelection(3);
  panel->GetSampleRateChoiceForTesting()->SetValue("350");
  Press(panel->GetSetButtonForTesting());
  const std::vector<unsigned> expected = {0x1068, 0x1065, 0x1067, 0x106C, 0x106A, 0x106E};
  EXPECT_EQ(RequestIds(), expected);
  const podsim::EmulatedRfPod kept = emulated_->receiver->GetRfPod(index);
  EXPECT_EQ(kept.sampleRate, 200);
  EXPECT_EQ(kept.configuration, 3);
  EXPECT_EQ(kept.band, 8);
  EXPECT_EQ(kept.channel, 5);
  EXPECT_TRUE(kept.configFlag);

  pod = emulated_->receiver->GetRfPod(index);
  pod.sampleRate = 1000;
  emulated_->receiver->SetRfPod(index, pod);
  panel->UpdateFromPod();
  Settle();
  // A rate of 1000 is selection 9 of the list.
  EXPECT_EQ(panel->GetSampleRateChoiceForTesting()->GetSelection(), 9);
  // Clear lowers the configuration flag without showing another message.
  Press(panel->GetClearButtonForTesting());
  EXPECT_FALSE(emulated_->receiver->GetRfPod(index).configFlag);
  EXPECT_TRUE(boxes.shown().size() == 1);
}

TEST_F(PodPanelsTest, ChannelTextsAndReferenceRoundTrips) {
  // RfPodChannelText takes (band, channel): band 8 adds 46 to the channel index, band 0 keeps it,
  // and an unknown band or channel is named Illegal.
  EXPECT_EQ(RfPodChannelText(8, 5), "RF Channel 51, 916.25 Mhz");
  EXPECT_EQ(RfPodChannelText(16, 9), "RF Channel 9, Illegal Channel 9");
  EXPECT_EQ(RfPodChannelText(4, 2), "RF Channel 2, Illegal Band 4");
  EXPECT_EQ(RfPodChannelText(0, 45), "RF Channel 45, 914.75 Mhz");

  // Every correction the pod can hold within 0-250 goes back as it came.
  Open();
  podsim::EmulatedRfPod pod;
  pod.deviceType = 21;
  const int index = emulated_->receiver->AddRfPod(pod);
  ASSERT_EQ(receiver_->Query("ConnectRFPod"), kPodOk);
  p5462_CommandSet set;
  set.Bind(receiver_.get());
  auto* panel = new p5462_ControlPanel(frame_);
  panel->pauseMs = 0;
  panel->commandSet = &set;
  EXPECT_NEAR(panel->GetBias1ControlForTesting()->GetMax(), 1.2569, 0.0001);
  // Corrections from 0 to 250 come back as read, while 255 is written as 250.
  for (int correction : {0, 1, 2, 5, 6, 29, 30, 117, 249, 250, 255}) {
    pod = emulated_->receiver->GetRfPod(index);
    pod.vrefCorrection = static_cast<uint8_t>(correction);
    emulated_->receiver->SetRfPod(index, pod);
    panel->UpdateFromPod();
    Settle();
    ASSERT_TRUE(panel->IsReadBack());
    Press(panel->GetSetButtonForTesting());
    EXPECT_EQ(emulated_->receiver->GetRfPod(index).vrefCorrection, correction > 250 ? 250 : correction);
  }
  // The use box switches the second channel at once.
  panel->GetUseChannel2BoxForTesting()->SetValue(true);
  // SetValue sends no event, so Fire delivers the click; the pod's second channel switches and
  // bias2 becomes editable without Set.
  Fire(panel->GetUseChannel2BoxForTesting(), wxEVT_CHECKBOX, 1);
  EXPECT_TRUE(emulated_->receiver->GetRfPod(index).channel2);
  EXPECT_TRUE(panel->GetBias2ControlForTesting()->IsEnabled());
}

}  // namespace
