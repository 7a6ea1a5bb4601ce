// Every parameter of every preamplifier channel: the full channel panel, the
// notebook of four of them, and the two dialogs of the settings panel (the
// channels and the advanced dialog). Each edit enters the page's record and,
// with a device, goes to the device at once (what waits for the unit on the
// page's worker, PanelProcedures, in the order made); when the unit refuses
// it, the page says so and shows what the unit keeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/widgets/GenericDialog.h"
#include "devices/preamp/p5310_config.h"

class p5310;
class p5310_AdvancedPanel;
class wxComboBox;
class wxFloatSpinCtrl;
class wxNotebook;
class wxTextCtrl;

class p5310_ChannelPanel : public wxPanel {
 public:
  enum {
    kNameId = 0,
    kUnitId = 1,
    kDcTypeId = 2,
    kHighPassId = 3,
    kLowPassId = 4,
    kPgaGainId = 5,
    kPreampGainId = 6,
    kDesiredRateId = 7,
    kBiasId = 8,
    kPreampOffsetId = 9,
  };

  p5310_ChannelPanel(wxWindow* parent, const wxString& name = "p5310_ChannelPanel");

  // What ran on the device before is ended.
  void SetDevice(p5310* device);
  void SetChannel(uint8_t channel) { channel_ = channel; }
  bool IsBusy() const { return procedures_.IsBusy(); }
  // Takes a copy of the record and shows it, each value clamped into range.
  void SetChannelRecord(const p5310_channel_t& record);
  const p5310_channel_t& GetRecord() const { return record_; }

  wxTextCtrl* GetNameTextForTesting() const { return name_; }
  wxTextCtrl* GetUnitTextForTesting() const { return unit_; }
  wxComboBox* GetDcTypeBoxForTesting() const { return dcType_; }
  wxComboBox* GetHighPassBoxForTesting() const { return highPass_; }
  wxFloatSpinCtrl* GetLowPassSpinForTesting() const { return lowPass_; }
  wxComboBox* GetPgaGainBoxForTesting() const { return pgaGain_; }
  wxFloatSpinCtrl* GetPreampGainSpinForTesting() const { return preampGain_; }
  wxComboBox* GetDesiredRateBoxForTesting() const { return desiredRate_; }
  wxFloatSpinCtrl* GetBiasSpinForTesting() const { return bias_; }
  wxFloatSpinCtrl* GetPreampOffsetSpinForTesting() const { return preampOffset_; }

 private:
  void OnCommand(wxCommandEvent& event);
  // Takes the edited control's value into the record (any device or none).
  void TakeValue(int id);
  // The command that sends it and waits for the unit; none for what the
  // device keeps without asking the unit.
  std::function<PodResult(p5310&)> WaitedCommand(int id) const;
  // Gives the device what it keeps without asking the unit; false when refused.
  bool KeepValue(int id);
  // After a refusal: what the unit keeps, shown, and the user told.
  void ShowKept();

  p5310* device_ = nullptr;
  uint8_t channel_ = 0;
  p5310_channel_t record_;
  wxTextCtrl* name_;
  wxComboBox* highPass_;
  wxFloatSpinCtrl* lowPass_;
  wxComboBox* pgaGain_;
  wxComboBox* desiredRate_;
  wxFloatSpinCtrl* bias_;
  wxFloatSpinCtrl* preampGain_;
  wxFloatSpinCtrl* preampOffset_;
  wxTextCtrl* unit_;
  wxComboBox* dcType_;
  bool showing_ = false;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5310-channel"};
};

class p5310_ChannelsSettingsPanel : public wxPanel {
 public:
  p5310_ChannelsSettingsPanel(wxWindow* parent, const wxString& name = "p5310_ChannelsSettings");

  void SetDevice(p5310* device);
  // Keeps a copy and shows channel i on page i.
  void SetConfig(const p5310_config_t& config);
  const p5310_config_t& GetConfig() const { return config_; }
  p5310_ChannelPanel* GetPage(int channel) const { return pages_[static_cast<size_t>(channel)]; }

 private:
  p5310* device_ = nullptr;
  p5310_config_t config_;
  wxNotebook* notebook_;
  std::array<p5310_ChannelPanel*, 4> pages_{};
};

class p5310_ChannelsSettingsDialog : public GenericDialog {
 public:
  p5310_ChannelsSettingsDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                               const wxString& title = "5310 Channel Settings.", const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                               const wxString& name = "p5310_ChannelsSettingsDialog");
  p5310_ChannelsSettingsPanel* GetChannelsPanel() const { return panel_; }

 private:
  p5310_ChannelsSettingsPanel* panel_;
};

class p5310_AdvancedDialog : public GenericDialog {
 public:
  p5310_AdvancedDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "5310 Advanced.",
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = "p5310_AdvancedDialog");
  p5310_AdvancedPanel* GetAdvancedPanel() const { return panel_; }

 private:
  p5310_AdvancedPanel* panel_;
};
