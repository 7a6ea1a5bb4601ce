// The panels of the settings an RF pod keeps itself: p5461_ControlPanel and
// p5462_ControlPanel (one design: bias of two channels, second channel,
// seconds per sample, id, reference correction) and p5311_ControlPanel (bias,
// sample rate, stream preset, id; also for 5466 pods). They reach the pod
// only through their command set (commandSet), which the receiver's pod
// configuration panel binds to the receiver and hands over at every
// connection before it calls UpdateFromPod; while commandSet is null every
// handler and UpdateFromPod do nothing.
//
// Writing (Set) needs a complete read-back first: a pod is written only
// with values that were read from it or chosen in the panel, never with
// defaults that stand in for a failed read, since a pod given a wrong id or
// frequency is lost until someone opens the cage. Set stops at the first
// command that fails and says which; the BIO panels then read the pod back.
// Voltages are turned into the codes the pod's fields carry (clamped to the
// field), and the reference correction into the nearest millivolt.
//
// What waits for the pod's replies (through the receiver) runs as a
// procedure on the panel's worker (PanelProcedures); each step of Set
// pauses (pauseMs). While the pod is read or written, the controls are
// disabled and the status line says so. The holder cancels the procedures
// (GetProcedures().Cancel()) before it changes or drops the command set.
#pragma once

#include <cstdint>
#include <string>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"

class AnalogProperties;
class RfBioCommandSet;
class p5311_CommandSet;
class p5461_CommandSet;
class p5462_CommandSet;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFloatSpinCtrl;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
struct Rf5311PodReading;
struct RfBioPodReading;

// The text of a pod's RF channel: "RF Channel %d, %s" with the channel's
// number in its band's list and its frequency, or "Illegal Channel %d" /
// "Illegal Band %d" in place of the frequency.
std::string RfPodChannelText(uint8_t band, uint8_t channel);

// The 5461 and 5462 panels.
class RfBioPodControlPanel : public wxPanel {
 public:
  enum { kUseChannel2Id = 0, kSetId = 1, kClearId = 2, kIdId = 3, kSamplesId = 4, kVrefId = 5 };

  // Reads the pod into the panel (see the class comment).
  void UpdateFromPod();
  PanelProcedures& GetProcedures() { return procedures_; }
  bool IsBusy() const { return procedures_.IsBusy(); }
  // True once the last read-back got every value from the pod.
  bool IsReadBack() const { return readBack_; }

  // Set by the pod configuration panel; not owned.
  RfBioCommandSet* commandSet = nullptr;
  uint16_t podId = 0;
  uint16_t podDeviceType = 0;
  uint8_t band = 0;
  uint8_t channel = 0;
  uint8_t secondsPerSample = 1;
  int pauseMs = 100;

  wxFloatSpinCtrl* GetBias1ControlForTesting() const { return bias1Control_; }
  wxFloatSpinCtrl* GetBias2ControlForTesting() const { return bias2Control_; }
  wxFloatSpinCtrl* GetVrefControl() const { return vrefControl_; }
  wxCheckBox* GetUseChannel2BoxForTesting() const { return useChannel2Box_; }
  wxSpinCtrl* GetIdControlForTesting() const { return idControl_; }
  wxSpinCtrl* GetSamplesControlForTesting() const { return samplesControl_; }
  wxStaticText* GetChannelLabelForTesting() const { return channelLabel_; }
  wxButton* GetSetButtonForTesting() const { return setButton_; }
  wxButton* GetClearButtonForTesting() const { return clearButton_; }

  void OnSet(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnUseChannel2(wxCommandEvent& event);
  void OnIdChanged(wxSpinEvent& event);
  void OnSamplesChanged(wxSpinEvent& event);

 protected:
  // `biasScaling`: the family's bias codes (the bias controls' range).
  RfBioPodControlPanel(wxWindow* parent, const wxString& name, const AnalogProperties& biasScaling);
  ~RfBioPodControlPanel() override;

 private:
  bool Attached() const;
  void ShowChannel2(bool on);
  void ShowReading(const RfBioPodReading& reading);

  bool readBack_ = false;
  wxButton* setButton_;
  wxButton* clearButton_;
  wxCheckBox* useChannel2Box_;
  wxFloatSpinCtrl* bias1Control_;
  wxFloatSpinCtrl* bias2Control_;
  wxSpinCtrl* idControl_;
  wxSpinCtrl* samplesControl_;
  wxFloatSpinCtrl* vrefControl_;
  wxStaticText* channelLabel_;
  wxStaticText* bio2Label_;
  wxStaticText* bias2Label_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "rf-pod-panel"};
};

class p5461_ControlPanel : public RfBioPodControlPanel {
 public:
  p5461_ControlPanel(wxWindow* parent, const wxString& name = "p5463_TRC103_ConfigPanel");
  ~p5461_ControlPanel() override;
};

class p5462_ControlPanel : public RfBioPodControlPanel {
 public:
  p5462_ControlPanel(wxWindow* parent, const wxString& name = "p5463_TRC103_ConfigPanel");
  ~p5462_ControlPanel() override;
};

// The 5311 and 5466 panel.
class p5311_ControlPanel : public wxPanel {
 public:
  enum { kSetId = 0, kClearId = 1, kIdId = 2, kSampleRateId = 3, kConfigurationId = 4 };
  // The rates of the sample-rate list: 100, 200, ... 1000.
  static constexpr int kRateCount = 10;
  static uint16_t RateOfItem(int item) { return static_cast<uint16_t>(100 * (item + 1)); }

  p5311_ControlPanel(wxWindow* parent, const wxString& name = "p5311_ConfigPanel");
  ~p5311_ControlPanel() override;

  void UpdateFromPod();
  bool IsReadBack() const { return readBack_; }
  PanelProcedures& GetProcedures() { return procedures_; }
  bool IsBusy() const { return procedures_.IsBusy(); }
  // The rate chosen in the list: that of the selected item, 200 when none is.
  uint16_t GetChosenRate() const;

  p5311_CommandSet* commandSet = nullptr;
  uint16_t podId = 0;
  uint16_t podDeviceType = 0;
  uint8_t band = 0;
  uint8_t channel = 0;
  int pauseMs = 100;

  wxFloatSpinCtrl* GetBiasControlForTesting() const { return biasControl_; }
  wxSpinCtrl* GetIdControlForTesting() const { return idControl_; }
  wxComboBox* GetSampleRateChoiceForTesting() const { return sampleRateChoice_; }
  wxComboBox* GetConfigurationChoice() const { return configurationChoice_; }
  wxStaticText* GetChannelLabelForTesting() const { return channelLabel_; }
  wxButton* GetSetButtonForTesting() const { return setButton_; }
  wxButton* GetClearButtonForTesting() const { return clearButton_; }

  void OnSet(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnIdChanged(wxSpinEvent& event);
  // Choosing in the lists only changes what Set sends; the choice goes no
  // further up (the configuration panel has its own lists of these ids).
  void OnChoice(wxCommandEvent&) {}

 private:
  bool Attached() const;
  void ShowReading(const Rf5311PodReading& reading);

  bool readBack_ = false;
  wxButton* setButton_;
  wxButton* clearButton_;
  wxSpinCtrl* idControl_;
  wxComboBox* sampleRateChoice_;
  wxComboBox* configurationChoice_;
  wxFloatSpinCtrl* biasControl_;
  wxStaticText* channelLabel_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "rf-pod-panel"};
};
