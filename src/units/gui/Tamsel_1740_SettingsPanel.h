// The settings panel of the acquisition unit: firmware version, channel
// names, sample rate, preamplifier gain, the EEG and EMG gain steps and
// low-pass corners, TTL input events and the TTL output. A change of a list,
// a gain step or a low-pass corner is sent to the unit at once; a typed
// sample rate and the preamplifier gain take effect at the next apply.
//
// The panel holds its unit without owning it; the holder gives it null
// before the unit goes away. Everything runs on the GUI thread, and each
// command waits for the unit's reply.
#pragma once

#include <cstdint>

#include "core/pod/gui/PodControlPanel.h"

class Tamsel1740;
class wxCheckBox;
class wxComboBox;
class wxFloatSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class Tamsel_1740_SettingsPanel : public PodControlPanel {
 public:
  enum {
    kSampleRateId = 0,
    kPreampGainId = 1,
    kEegGainId = 2,
    kEegLowpassId = 3,
    kEmgGainId = 4,
    kEmgLowpassId = 5,
    kFirstNameId = 6,  // channel i's name box has id 6 + i
    kTtlRiseId = 9,
    kTtlFallId = 10,
    kTtlOutId = 11,
  };
  // Volts per count of the converter board times the amplifier: the stream
  // gain is the gain step x the preamplifier gain x this.
  static constexpr double kBoardGain = 50.78;

  Tamsel_1740_SettingsPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                            const wxString& name = "Tamsel_1740_SettingsPanel");
  ~Tamsel_1740_SettingsPanel() override;

  // Attaches the unit (null detaches): reads its status into the controls,
  // takes the preamplifier gain the unit was last scaled with, sends the
  // configuration as now shown, shows the channel names and the TTL
  // settings. The panel is disabled while it has no unit.
  void SetDevice(Tamsel1740* unit);
  Tamsel1740* GetDevice() const { return unit_; }

  // Sends the configuration the controls show and, once the unit has taken
  // it, gives the three streams its rate and their gain and keeps the
  // preamplifier gain with the unit. Refuses input that
  // is not sound before anything is sent (a rate not in the list, a
  // preamplifier gain not above 0, no gain step chosen). True when the unit
  // took it; otherwise `error` (when given) says why.
  bool ApplySettings(wxString* error = nullptr);

  // Shows what the unit was last told (rate, gains, low-pass corners,
  // preamplifier gain, channel names, TTL output) without a word to it and
  // without holding it: a running experiment's settings, to be read only.
  void ShowSettingsOf(const Tamsel1740& unit);
  // Streaming off, then the unit's status into the controls (nothing sent).
  void UpdateFromDevice() override;
  // State 3 disables the sample-rate box; any other enables it.
  void SetState(int state) override;
  int GetState() override { return state_; }

  wxComboBox* GetSampleRateBoxForTesting() const { return sampleRate_; }
  wxFloatSpinCtrl* GetPreampGainSpinForTesting() const { return preampGain_; }
  wxComboBox* GetEegGainBoxForTesting() const { return eegGain_; }
  wxFloatSpinCtrl* GetEegLowpassSpinForTesting() const { return eegLowpass_; }
  wxComboBox* GetEmgGainBoxForTesting() const { return emgGain_; }
  wxFloatSpinCtrl* GetEmgLowpassSpinForTesting() const { return emgLowpass_; }
  wxTextCtrl* GetNameBoxForTesting(int channel) const { return names_[channel]; }
  wxCheckBox* GetTtlRiseBoxForTesting() const { return ttlRise_; }
  wxCheckBox* GetTtlFallBoxForTesting() const { return ttlFall_; }
  wxCheckBox* GetTtlOutBoxForTesting() const { return ttlOut_; }
  wxStaticText* GetFirmwareTextForTesting() const { return firmware_; }

 private:
  void CreateControls();
  // Reads the unit's status into the firmware text, low-pass spins, gain
  // boxes and rate box; false when the unit did not answer (the controls
  // keep what they showed).
  bool ReadStatus();
  void OnCommand(wxCommandEvent& event);
  void OnChannelName(wxCommandEvent& event);

  Tamsel1740* unit_ = nullptr;
  int state_ = 0;
  wxComboBox* sampleRate_ = nullptr;
  wxFloatSpinCtrl* preampGain_ = nullptr;
  wxComboBox* eegGain_ = nullptr;
  wxFloatSpinCtrl* eegLowpass_ = nullptr;
  wxComboBox* emgGain_ = nullptr;
  wxFloatSpinCtrl* emgLowpass_ = nullptr;
  wxTextCtrl* names_[3] = {};
  wxCheckBox* ttlRise_ = nullptr;
  wxCheckBox* ttlFall_ = nullptr;
  wxCheckBox* ttlOut_ = nullptr;
  wxStaticText* firmware_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
