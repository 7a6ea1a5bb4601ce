// The bias setter's settings panel (the control-panel factory's panel for
// device type 15): it asks the device for its head stage's type, shows the
// one- or two-channel controls accordingly, and reads and writes the biases
// in volts. A busy window shows while an exchange runs (each may take
// seconds); failures are told in message boxes.
#pragma once

#include <cstdint>
#include <functional>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"

class BiasSetterDAC_2610P;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;
class wxWorkingMessage;

class BiasSetterDAC_2610P_SettingsPanel : public PodControlPanel {
 public:
  enum { kSetOneId = 0, kSetTwoId = 1, kGetTypeId = 3, kChannelsId = 4, kEnableId = 5 };
  // The values a bias may take: above 0 V and below 2.1 V.
  static constexpr float kMinBias = 0.0f;
  static constexpr float kMaxBias = 2.1f;

  BiasSetterDAC_2610P_SettingsPanel(wxWindow* parent, const wxString& name = "BiasSetterDAC_2610P_SettingsPanel");
  ~BiasSetterDAC_2610P_SettingsPanel() override;

  // Takes the device's working link (9,600 baud on an FTDI connection, long
  // replies), enables the controls and reads the head stage's type (when it
  // has a connection); null disables them.
  void SetDevice(BiasSetterDAC_2610P* device);

  void UpdateFromDevice() override {}
  void SetState(int) override {}
  int GetState() override { return -1; }

  void ShowTwoChannels(bool two);
  void ReadDeviceType();
  void ReadBias();
  void ReadBiases();
  void WriteBias();
  void WriteBiases();

  // A field's text as a bias: false with a message when it is not a number
  // or lies outside the accepted range.
  static bool ParseBias(const wxString& text, double* volts);

  wxComboBox* GetChannelsBoxForTesting() const { return channels_; }
  wxTextCtrl* GetBiasTextForTesting(int channel) const { return channel == 1 ? bias1_ : bias2_; }
  wxCheckBox* GetEnable() const { return enable_; }
  wxStaticText* GetBias2LabelForTesting() const { return bias2Label_; }
  wxButton* GetSetButtonForTesting(int channels) const { return channels == 1 ? setOne_ : setTwo_; }
  wxWorkingMessage* GetBusyWindowForTesting() const { return busy_; }
  bool IsBusy() const override { return procedures_.IsBusy(); }

 private:
  void CreateControls();
  void OnCommand(wxCommandEvent& event);
  void OnChannelsSelected();
  void OnEnableClicked(bool enabled);
  void Busy(const wxString& text);
  // Runs the device call on the worker with the working message showing `text`.
  template <typename Result>
  void RunShown(const wxString& text, std::function<Result(BiasSetterDAC_2610P&)> call,
                std::function<void(const Result&)> done);

  BiasSetterDAC_2610P* device_ = nullptr;
  wxComboBox* channels_;
  wxButton* getType_;
  wxStaticText* biasLabel_;
  wxTextCtrl* bias1_;
  wxButton* setOne_;
  wxCheckBox* enable_;
  wxStaticText* bias2Label_;
  wxTextCtrl* bias2_;
  wxButton* setTwo_;
  wxWorkingMessage* busy_;

  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "2610P-panel"};
};
