// The preamplifier's low-level functions: the A/D reading, the ground
// control switch, the DAC sine generator, the TTL lines (the first
// generation's "TTL Out"/"TTL In", or from firmware 1.2 on the two lines
// that are each an input or an output), the measured offsets and a timed
// bias run over all four channels. Every control acts on the device at once;
// a switch the unit does not take goes back to what it was, and the user is
// told. Reading the lines' state writes nothing to the device.
#pragma once

#include <cstdint>
#include <functional>
#include <wx/panel.h>
#include <wx/timer.h>

#include "core/pod/gui/PanelProcedures.h"
#include "devices/preamp/p5310_Procedures.h"

class awxLed;
class p5310;
class p5310_OffsetsPanel;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxDipSwitch;
class wxFloatSpinCtrl;
class wxSpinCtrl;
class wxStaticText;

class p5310_AdvancedPanel : public wxPanel {
 public:
  enum {
    kGetAdId = 0,
    kGetGroundId = 1,
    kGroundId = 2,
    kSineChannelId = 3,
    kSineEnabledId = 4,
    kSineSetId = 5,
    kTtlOutId = 6,
    kGetStateId = 7,
    kGeneratorId = 8,
    kIoEventsId = 9,
    kTtl1InputId = 10,
    kTtl1SwitchId = 11,
    kTtl2InputId = 12,
    kTtl2SwitchId = 13,
    kTtl1EventId = 14,
    kTtl2EventId = 15,
    kTtl1DebounceId = 16,
    kTtl2DebounceId = 17,
    kTtl1RisingId = 18,
    kTtl2RisingId = 19,
    kGoId = 20,
    kInitBiasId = 21,
    kTimerId = 22,
  };

  p5310_AdvancedPanel(wxWindow* parent, const wxString& name = "p5310_AdvancedPanel");
  ~p5310_AdvancedPanel() override;

  // With a device: reads the offsets, the firmware version (which picks the
  // TTL layout), the ground control and the lines' state, on the panel's
  // worker (PanelProcedures). Null keeps what the controls show. What ran on
  // the device before is ended.
  void SetDevice(p5310* device);
  // Reads the TTL lines into the controls.
  void RefreshIOState();
  // This panel or its offsets run or wait for a procedure.
  bool IsBusy() const;
  // One second of a bias run (the timer's work).
  void Tick();

  bool UsesSecondGenerationTtl() const { return secondGeneration_; }
  uint32_t GetElapsed() const { return elapsed_; }
  wxTimer& GetTimer() { return timer_; }
  p5310_OffsetsPanel* GetOffsetsPanelForTesting() const { return offsets_; }
  wxWindow* GetFirstGenerationTtlForTesting() const { return ttlGen1_; }
  wxWindow* GetSecondGenerationTtlForTesting() const { return ttlGen2_; }
  wxStaticText* GetAdLabel() const { return adValue_; }
  wxCheckBox* GetGroundBoxForTesting() const { return ground_; }
  wxComboBox* GetSineChannelForTesting() const { return sineChannel_; }
  wxCheckBox* GetSineEnabled() const { return sineEnabled_; }
  wxFloatSpinCtrl* GetFrequencyForTesting() const { return frequency_; }
  wxSpinCtrl* GetAmplitudeForTesting() const { return amplitude_; }
  wxDipSwitch* GetTtlOut() const { return ttlOut_; }
  awxLed* GetTtlIn() const { return ttlIn_; }
  wxCheckBox* GetIoEventsForTesting() const { return ioEvents_; }
  // Line 0 is TTL 1, line 1 TTL 2.
  wxCheckBox* GetInput(int line) const { return lines_[line].input; }
  wxCheckBox* GetEvent(int line) const { return lines_[line].event; }
  wxCheckBox* GetDebounceForTesting(int line) const { return lines_[line].debounce; }
  wxCheckBox* GetRising(int line) const { return lines_[line].rising; }
  awxLed* GetLedForTesting(int line) const { return lines_[line].led; }
  wxDipSwitch* GetSwitch(int line) const { return lines_[line].state; }
  wxFloatSpinCtrl* GetInitialBiasForTesting() const { return initialBias_; }
  wxFloatSpinCtrl* GetRunningBias() const { return runningBias_; }
  wxSpinCtrl* GetDuration() const { return duration_; }
  wxStaticText* GetCurrentLabelForTesting() const { return current_; }

 private:
  struct Line {
    wxCheckBox* input = nullptr;
    wxCheckBox* event = nullptr;
    wxCheckBox* debounce = nullptr;
    wxCheckBox* rising = nullptr;
    awxLed* led = nullptr;
    wxDipSwitch* state = nullptr;
  };

  void CreateControls();
  wxWindow* CreateFirstGenerationTtl(wxWindow* parent);
  wxWindow* CreateSecondGenerationTtl(wxWindow* parent);
  void OnGo(wxCommandEvent& event);
  void OnInitBias(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);

  // What the controls ask of the device (only with one).
  void ReadAd();
  void ReadGround();
  void ReadSineGenerator();
  void SendSineEnabled();
  void SendSine();
  void SendIoEvents();
  void SendTtlOut();
  void SendLineMode(int line);
  void SendLineEvents(int line);
  void SendDebounce(int line);
  void SendLineLevel(int line);
  uint8_t SineChannel() const;

  void ShowReading(const p5310AdvancedReading& reading);
  void ShowIoState(const p5310IoState& state);
  void ShowLineMode(int line, bool input);
  // Sends a setting on the worker; `refused` runs when the unit did not take it.
  void Send(const wxString& what, std::function<PodResult(p5310&)> command, std::function<void()> refused);
  // A check box's setting: a refusal puts the box back and tells it.
  void SendChecked(wxCheckBox* box, const wxString& setting, std::function<PodResult(p5310&, bool on)> command);
  // Sets all four channels' bias; tells the user which the unit refused.
  void SetAllBiases(double volts);
  // Sets a switch or check box without the handler sending anything.
  void SetQuietly(wxDipSwitch* control, bool value);
  void SetQuietly(wxCheckBox* control, bool value);

  p5310* device_ = nullptr;
  uint8_t firmwareMajor_ = 0;
  uint8_t firmwareMinor_ = 0;
  uint16_t firmwareBuild_ = 0;
  bool secondGeneration_ = false;
  uint32_t elapsed_ = 0;
  bool quiet_ = false;  // the panel is setting a control itself
  wxTimer timer_;

  wxStaticText* adValue_;
  p5310_OffsetsPanel* offsets_;
  wxCheckBox* ground_;
  wxCheckBox* generator_;
  wxComboBox* sineChannel_;
  wxCheckBox* sineEnabled_;
  wxFloatSpinCtrl* frequency_;
  wxSpinCtrl* amplitude_;
  wxWindow* ttlGen1_;
  wxWindow* ttlGen2_;
  wxCheckBox* ioEvents_;
  wxDipSwitch* ttlOut_;
  awxLed* ttlIn_;
  Line lines_[2];
  wxFloatSpinCtrl* initialBias_;
  wxFloatSpinCtrl* runningBias_;
  wxSpinCtrl* duration_;
  wxStaticText* current_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5310-advanced"};
};
