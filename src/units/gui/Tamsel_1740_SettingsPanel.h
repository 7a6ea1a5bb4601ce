// The settings panel of the acquisition unit: firmware version, channel
// names, sample rate, preamplifier gain, the EEG and EMG gain steps and
// low-pass corners, TTL input events and the TTL output. A change of a list,
// a gain step or a low-pass corner is sent to the unit at once; a typed
// sample rate and the preamplifier gain take effect at the next apply.
//
// The panel holds its unit without owning it; the holder gives it null
// before the unit goes away. What waits for the unit's replies runs as a
// procedure on the panel's worker (PanelProcedures), in the order given:
// the window never waits, and shows what is read or sent. A TTL setting the
// unit does not take is not left shown as taken: once the last of its kind
// has its outcome, its boxes show again what the unit holds, and the status
// line says what was not taken until the next command goes. One that got no
// answer may still be taken later, and a TTL output the cut link did not
// carry goes out with the restore once the link is back: once the unit
// answers again, the panel reads its TTL settings back and shows them, and
// the status line says what it holds where that differs from what was shown
// (not over the outcome of a command given after the read-back was asked
// for). A read-back cut short by a reading not answered is asked for again
// at a later packet, twice at most until the next such setting; it says as
// held only what it read, and that the rest could not be read (the boxes
// it did not read keep what they showed).
#pragma once

#include <cstdint>
#include <functional>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"
#include "core/pod/gui/ReadBackNote.h"
#include "core/pod/gui/UnitAnswersAgain.h"
#include "units/TamselProcedures.h"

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

  // Attaches the unit (null detaches; the procedures on the unit before
  // end first): shows the channel names and takes the preamplifier gain the
  // unit was last scaled with, then reads its status into the controls,
  // sends the configuration as then shown and reads the TTL settings. The
  // panel is disabled while it has no unit.
  void SetDevice(Tamsel1740* unit);
  Tamsel1740* GetDevice() const { return unit_; }

  // The configuration the controls show, checked: false, with `error` when
  // given, for input that is not sound (a rate not in the list, a
  // preamplifier gain not above 0, no gain step chosen).
  bool GetSettings(TamselSettings* settings, wxString* error = nullptr) const;
  // Sends the configuration the controls show on the panel's worker and,
  // once the unit has taken it, gives the three streams its rate and their
  // gain and keeps the preamplifier gain with the unit; `done` then hears
  // whether the unit took it and why not. False at once, with `error` when
  // given, for unsound input (nothing sent).
  bool ApplySettings(std::function<void(bool applied, const wxString& error)> done, wxString* error = nullptr);

  // Shows what the unit was last told (rate, gains, low-pass corners,
  // preamplifier gain, channel names, TTL output) and the firmware version
  // it last reported, without a word to it and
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
  PanelProcedures& GetProcedures() { return procedures_; }
  bool IsBusy() const override { return procedures_.IsBusy(); }

 private:
  void CreateControls();
  // Shows the status in the firmware text, low-pass spins, gain boxes and
  // rate box, and the TTL settings; what the unit did not answer keeps what
  // the controls showed.
  void ShowReading(const TamselReading& reading);
  // Reads on the worker and shows it; `apply` then sends what is shown.
  void Read(bool stopStreaming, bool ttl, bool apply);

  void BindControls();
  // What the controls do: a rate, gain or low-pass change applies all that is
  // shown; the TTL boxes send their setting; a name goes to its stream.
  void ApplyShown();
  void SendTtlEvents();
  void SendTtlOut();
  void TtlEventsAnswered(uint8_t mask, uint64_t turn, PodResult result);
  void TtlOutAnswered(bool on, uint64_t turn, PodResult result);
  // Reads the TTL settings back once the unit answers again (a quiet
  // reading that holds nobody up), and shows them; one at a time.
  void ReadBackTtl();
  void StoreChannelName(int channel);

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
  // The TTL settings the unit holds, as last read or taken.
  uint8_t heldTtlEvents_ = 0;
  bool heldTtlOut_ = false;
  PanelProcedures::Turns ttlEventsTurns_, ttlOutTurns_;
  UnitAnswersAgain answersAgain_{this, [this] { ReadBackTtl(); }};
  // What the read-backs said on the status line.
  ReadBackNote readBackNote_{"5730"};
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5730-panel"};
};
