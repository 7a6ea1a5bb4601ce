// The preamplifier's settings panel (the control-panel factory's panel for
// device type 8): the connection and firmware, the preset configuration or
// the head-stage's own ("Check Preamp"), the system sample rate (only the
// rates the unit offers), the simple channel panels, and the channels and
// advanced dialogs. The first refresh of a device reads its configuration
// back from the unit; the panel mirrors it into the device's parameters.
#pragma once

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
  // panel or be replaced by null first).
  void SetDevice(p5310* device) { device_ = device; }
  p5310* GetDevice() const { return device_; }
  // Refreshes from the device and hands it to the sub-panels and dialogs.
  void AttachDevice();

  void UpdateFromDevice() override;
  void SetState(int state) override { state_ = state; }
  int GetState() override { return state_; }

  // Applies a configuration to the device and gives it to the dialogs.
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

 private:
  void CreateControls();
  void OnCommand(wxCommandEvent& event);
  void WriteParameters();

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

  wxDECLARE_EVENT_TABLE();
};
