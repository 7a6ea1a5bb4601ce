// The preamplifier's channels as the settings panel shows them: a notebook
// of four simple channel panels, each editing the parameters a user changes
// most often (type, name, high pass, low pass, and for BIO channels the
// bias and the offset measurement). Every edit goes to the device at once,
// on the panel's worker (PanelProcedures), in the order made; when the unit
// refuses it, the panel says so and shows what the unit keeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"
#include "devices/preamp/gui/p5310_ParameterRows.h"
#include "devices/preamp/p5310_config.h"

class p5310;
class p5310_PreampZeroWizard;
class wxButton;
class wxComboBox;
class wxFloatSpinCtrl;
class wxNotebook;
class wxTextCtrl;

class p5310_SimpleChannelPanel : public wxPanel {
 public:
  enum { kNameId = 0, kHighPassId = 1, kLowPassId = 2, kBiasId = 3, kTypeId = 4, kMeasureOffsetId = 5 };
  static constexpr uint8_t kNoChannel = 5;

  p5310_SimpleChannelPanel(wxWindow* parent, const wxString& name = "p5310_SimpleChannelPanel");

  // Gives the device to the panel and its wizard and shows its channel; what
  // ran on the device before is ended.
  void SetDevice(p5310* device);
  void SetChannel(uint8_t channel);
  // Shows the record: the rows its type has, its values clamped into range.
  void UpdateControls();
  // Reads the channel back from the device and shows it; false without one.
  bool RefreshFromDevice();

  const p5310_channel_t& GetRecord() const { return record_; }
  uint8_t GetChannel() const { return channel_; }
  p5310_PreampZeroWizard* GetWizardForTesting() const { return wizard_; }
  wxComboBox* GetTypeBoxForTesting() const { return type_; }
  wxTextCtrl* GetNameTextForTesting() const { return name_; }
  wxComboBox* GetHighPassBoxForTesting() const { return highPass_; }
  wxFloatSpinCtrl* GetLowPassSpinForTesting() const { return lowPass_; }
  wxFloatSpinCtrl* GetBiasSpinForTesting() const { return bias_; }
  wxButton* GetMeasureButtonForTesting() const { return measure_; }
  bool IsBusy() const { return procedures_.IsBusy(); }

 private:
  void OnCommand(wxCommandEvent& event);
  // After a refused command: the device's record, shown, and the user told.
  void Refused(const wxString& setting);
  // Sends a setting on the worker; a refusal is told as `setting`, and
  // `accepted` runs when the unit took it.
  void Send(const wxString& setting, std::function<PodResult(p5310&)> command,
            std::function<void()> accepted = nullptr);

  p5310* device_ = nullptr;
  uint8_t channel_ = kNoChannel;
  p5310_channel_t record_;
  wxComboBox* type_;
  wxTextCtrl* name_;
  wxComboBox* highPass_;
  wxFloatSpinCtrl* lowPass_;
  wxFloatSpinCtrl* bias_;
  wxButton* measure_;
  p5310_rows::Row highPassRow_, lowPassRow_, biasRow_;
  bool showing_ = false;  // UpdateControls is writing the controls
  p5310_PreampZeroWizard* wizard_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5310-channel"};
};

class p5310_SimpleChannelSettingsPanel : public wxPanel {
 public:
  p5310_SimpleChannelSettingsPanel(wxWindow* parent, const wxString& name = "p5310_SimpleChannelsSettings");

  void SetDevice(p5310* device);
  // Each page with a device shows its channel as the device holds it.
  void RefreshFromDevice();

  p5310_SimpleChannelPanel* GetPage(int channel) const { return pages_[static_cast<size_t>(channel)]; }
  wxNotebook* GetNotebook() const { return notebook_; }

 private:
  p5310* device_ = nullptr;
  wxNotebook* notebook_;
  std::array<p5310_SimpleChannelPanel*, 4> pages_{};
};
