// The "Config" page of the receiver's settings panel. With it the user
//  - chooses each transceiver's RF channel and sets it on the receiver, which
//    first clears the transceiver's four streams;
//  - asks for the signal strength on a transceiver's channel ("Channel Clear?");
//  - connects to the RF pod in reach of the receiver, sees its type and id,
//    and gets the pod's own panel (its command set bound to the receiver);
//  - writes a configuration into the pod and the receiver: the pod's
//    frequency (that of the transceiver chosen for it) and the receiver's
//    stream assignment, with the reference adjustment for 5461/5462 pods or
//    a stream preset for 5311/5466 pods, then connects to the pod afresh.
//
// Channel lists: band 1 (NA) lists 0-91, band 2 (EU) 0-7; RfChannelTables.h
// says what each index sends.
//
// Every command's result is looked at: a failure is told and the series
// stops (nothing already written is rolled back). The stored channel of a
// transceiver changes only when the receiver took it. A two-channel BIO pod
// goes only on an even stream slot (its second channel takes the next
// stream of the same transceiver), and after a write the receiver's records
// of the written streams are read back, so that they carry the reference
// adjustment just written.
//
// Every series (with its pauses, Timing) runs as a procedure on the panel's
// worker (PanelProcedures), so the window never waits for the receiver;
// meanwhile the two sections are disabled and the status line tells what
// runs. Handing over the receiver (SetDevice) ends the procedures of the
// panel and of the pod panels first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"
#include "devices/rf/RfPodCommandSets.h"

class RfBioPodControlPanel;
class p5311_ControlPanel;
class p5461_ControlPanel;
class p5462_ControlPanel;
class p5463;
class wxButton;
class wxComboBox;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
struct RfPodConnection;

class p5463_PodConfigPanel : public PodControlPanel {
 public:
  enum {
    kChannelAId = 0,
    kSetAId = 1,
    kCancelAId = 2,
    kChannelBId = 4,
    kSetBId = 5,
    kCancelBId = 6,
    kConnectId = 8,
    kDisconnectId = 9,
    kWrite5462Id = 10,
    kStream5462Id = 11,
    kWrite5311Id = 13,
    kWrite5461Id = 15,
    kStream5461Id = 16,
    kChannelClearAId = 17,
    kChannelClearBId = 18,
  };

  // The fixed pauses (ms): after each command of a series, after each
  // stream-information write, after clearing each stream for a new channel,
  // and between disconnecting and connecting the pod again.
  struct Timing {
    int commandMs = 100;
    int writeMs = 500;
    int clearMs = 1000;
    int reconnectMs = 1000;
  };

  p5463_PodConfigPanel(wxWindow* parent, const wxString& name = "p5463_PodConfigPanel");
  ~p5463_PodConfigPanel() override;

  // 1 NA, 2 EU; any other band is told ("Invalid RFType =  %d") and taken as 1.
  void SetBand(uint8_t band);
  uint8_t GetBand() const { return band_; }
  // Attaches the receiver (not owned) and reads both transceivers' channels;
  // what ran on the receiver before is ended first.
  void SetDevice(p5463* receiver);
  p5463* GetDevice() const { return receiver_; }

  // Sets every pause, including the pod panels' (tests use 0).
  void SetTiming(const Timing& timing);

  // ---- PodControlPanel
  void UpdateFromDevice() override {}
  // 2 and 3 lock the channel controls and Connect.
  void SetState(int state) override;
  int GetState() override { return state_; }

  // What the panel keeps.
  uint8_t GetChannel(int transceiver) const { return transceiver ? channelB_ : channelA_; }
  uint16_t GetPodId() const { return podId_; }
  uint16_t GetPodDeviceType() const { return podDeviceType_; }

  // The controls.
  wxComboBox* GetChannelChoice(int transceiver) const { return transceiver ? channelBChoice_ : channelAChoice_; }
  wxStaticText* GetFrequencyLabel(int transceiver) const { return transceiver ? frequencyB_ : frequencyA_; }
  wxSpinCtrl* GetStrengthControlForTesting(int transceiver) const { return transceiver ? strengthB_ : strengthA_; }
  wxButton* GetConnectButtonForTesting() const { return connect_; }
  wxButton* GetDisconnectButton() const { return disconnect_; }
  wxStaticText* GetTypeLabelForTesting() const { return typeLabel_; }
  wxStaticText* GetIdLabelForTesting() const { return idLabel_; }
  wxPanel* Get5461Group() const { return group5461_; }
  wxPanel* Get5462GroupForTesting() const { return group5462_; }
  wxPanel* Get5311GroupForTesting() const { return group5311_; }
  p5461_ControlPanel* Get5461PanelForTesting() const { return panel5461_; }
  p5462_ControlPanel* Get5462PanelForTesting() const { return panel5462_; }
  p5311_ControlPanel* Get5311PanelForTesting() const { return panel5311_; }
  // The group's "Receiver" (A/B) and "Stream" (1-4) choices; the 5311 group has no stream choice.
  wxComboBox* GetReceiverChoice(int family) const;  // 5461, 5462 or 5311
  wxComboBox* GetStreamChoice(int family) const;    // 5461 or 5462
  p5461_CommandSet& Get5461Set() { return set5461_; }
  p5462_CommandSet& Get5462Set() { return set5462_; }
  p5311_CommandSet& Get5311Set() { return set5311_; }
  PanelProcedures& GetProcedures() { return procedures_; }
  // This panel's procedures or a pod panel's run or wait.
  bool IsBusy() const override;

  void OnChannelSelected(wxCommandEvent& event);
  void OnSetChannel(wxCommandEvent& event);
  void OnCancelChannel(wxCommandEvent& event);
  void OnChannelClear(wxCommandEvent& event);
  void OnConnect(wxCommandEvent& event);
  void OnDisconnect(wxCommandEvent& event);
  void OnWrite5462Config(wxCommandEvent& event);
  void OnWrite5461Config(wxCommandEvent& event);
  void OnWrite5311Config(wxCommandEvent& event);
  void OnStreamChosen(wxCommandEvent&) {}

 private:
  struct WriteResult {
    std::string failure;
    uint16_t podType;
    uint16_t podId;
  };

  // Ends the procedures of this panel and of the pod panels.
  void CancelProcedures();
  // Shows a channel the receiver reported for transceiver tr.
  void ShowReadChannel(int tr, uint8_t channel, uint8_t bandCode);
  // Shows the list index's label for the transceiver and selects it.
  void ShowChannel(int tr, int index);
  void ShowPodPanel(wxPanel* group);
  void Connect();
  void ShowConnection(const RfPodConnection& connection);
  void Disconnect();
  void ShowDisconnected(const std::string& failure);
  // Runs a write on the worker; once it went through, the pod is connected afresh.
  void RunWrite(const wxString& what, std::function<WriteResult()> write);
  void WriteBioConfig(bool is5462);

  p5463* receiver_ = nullptr;
  uint8_t band_ = 1;
  uint8_t channelA_ = 0;
  uint8_t channelB_ = 0;
  uint16_t podId_ = 0;
  uint16_t podDeviceType_ = 0;
  bool podConnected_ = false;
  int state_ = 0;
  Timing timing_;

  p5461_CommandSet set5461_;
  p5462_CommandSet set5462_;
  p5311_CommandSet set5311_;

  wxComboBox* channelAChoice_;
  wxStaticText* frequencyA_;
  wxButton* setA_;
  wxButton* cancelA_;
  wxSpinCtrl* strengthA_;
  wxComboBox* channelBChoice_;
  wxStaticText* frequencyB_;
  wxButton* setB_;
  wxButton* cancelB_;
  wxSpinCtrl* strengthB_;
  wxButton* connect_;
  wxButton* disconnect_;
  wxStaticText* typeLabel_;
  wxStaticText* idLabel_;
  wxPanel* group5461_;
  wxComboBox* receiver5461_;
  wxComboBox* stream5461_;
  p5461_ControlPanel* panel5461_;
  wxPanel* group5462_;
  wxComboBox* receiver5462_;
  wxComboBox* stream5462_;
  p5462_ControlPanel* panel5462_;
  wxPanel* group5311_;
  wxComboBox* receiver5311_;
  p5311_ControlPanel* panel5311_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5463-pod-config"};
};
