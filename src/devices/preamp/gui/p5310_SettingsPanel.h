// The preamplifier's settings panel (the control-panel factory's panel for
// device type 8): the connection and firmware, the preset configuration or
// the head-stage's own ("Check Preamp"), the system sample rate (only the
// rates the unit offers), the simple channel panels, and the channels and
// advanced dialogs. The first refresh of a device reads its configuration
// back from the unit; the panel mirrors it into the device's parameters.
// What waits for the unit runs on the panel's worker (PanelProcedures);
// while the unit is read, the controls that show it are disabled.
#pragma once

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"
#include "devices/preamp/p5310_config.h"

class p5310;
class p5310_AdvancedDialog;
class p5310_ChannelsSettingsDialog;
class p5310_SimpleChannelSettingsPanel;
class wxButton;
class wxComboBox;
class wxStaticText;

class p5310_SettingsPanel : public PodControlPanel {
 public:
  enum { kSampleRateId = 0, kPresetId = 1, kMoreId = 2, kAdvancedId = 3, kCheckPreampId = 4 };
  // The preset list's last item, which applies nothing.
  static constexpr int kUserItem = 17;

  p5310_SettingsPanel(wxWindow* parent, const wxString& name = "p5310_SettingsPanel");
  ~p5310_SettingsPanel() override;

  // The device the factory gives the panel (not owned; it must outlive the
  // panel or be replaced by null first, which the sub-panels and dialogs get
  // too). What ran on the device before is ended.
  void SetDevice(p5310* device);
  p5310* GetDevice() const { return device_; }
  // Refreshes from the device and hands it to the sub-panels and dialogs.
  void AttachDevice();

  void UpdateFromDevice() override;
  void SetState(int state) override { state_ = state; }
  int GetState() override { return state_; }

  // Applies a configuration to the device and then gives what the device
  // holds to the dialogs and the channel pages.
  void ApplyPreset(const p5310_config_t& config);
  // Asks the head stage for its identification and applies its preset; a
  // unit that does not answer keeps its configuration, and the user is told.
  void CheckPreamp();

  const p5310_config_t& GetConfig() const { return config_; }
  wxComboBox* GetSampleRateBoxForTesting() const { return sampleRate_; }
  wxComboBox* GetPresetBoxForTesting() const { return preset_; }
  wxStaticText* GetIdTextForTesting() const { return id_; }
  wxStaticText* GetFirmwareTextForTesting() const { return firmware_; }
  p5310_SimpleChannelSettingsPanel* GetChannelsPanel() const { return channels_; }
  p5310_ChannelsSettingsDialog* GetChannelsDialogForTesting() const { return channelsDialog_; }
  p5310_AdvancedDialog* GetAdvancedDialogForTesting() const { return advancedDialog_; }
  bool IsBusy() const override { return procedures_.IsBusy(); }

 private:
  void CreateControls();
  void OnCommand(wxCommandEvent& event);
  void WriteParameters();
  // Shows the configuration the device holds now.
  void ShowConfig();
  // After a configuration was applied: the dialogs and pages show what the
  // device keeps; a refusal is told.
  void ShowApplied(const std::string& name, PodResult result);

  p5310* device_ = nullptr;
  int state_ = 0;
  wxComboBox* sampleRate_;
  wxStaticText* firmware_;
  wxComboBox* preset_;
  wxButton* advanced_;
  wxButton* more_;
  wxButton* checkPreamp_;
  p5310_config_t config_;
  p5310_ChannelsSettingsDialog* channelsDialog_;
  p5310_AdvancedDialog* advancedDialog_;
  p5310_SimpleChannelSettingsPanel* channels_;
  wxStaticText* id_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5310-settings"};
};
