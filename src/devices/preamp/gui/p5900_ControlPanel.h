// The high-voltage prototype's control panel (the control-panel factory's
// panel for device type 16): bias and pump voltages, the high-voltage, CMA
// pump and solenoid switches, the data or bias-offset mode with the live
// bias-offset reading and its correction, the timed injection, and the
// high-voltage current and voltage read-outs. Every control acts on the
// device at once. The switches' states are sent when the device is set, so
// that the device holds what the panel shows; a switch the device does not
// take goes back, and the user is told.
//
// Threads: the bias-offset reading arrives on the device's packet thread and
// is only stored there; the panel's timer shows it on the GUI thread. What
// waits for the device's replies runs on the panel's worker
// (PanelProcedures), in the order given.
#pragma once

#include <atomic>
#include <functional>
#include <wx/timer.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"
#include "core/streams/DataStream.h"

class awxCheckButton;
class p5900;
class RadioButtons;
class wxDipSwitch;
class wxFloatSpinCtrl;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

class p5900_ControlPanel : public PodControlPanel {
 public:
  enum {
    kBiasId = 1,
    kPump1Id = 2,
    kPump2Id = 3,
    kHighVoltageId = 4,
    kPositiveId = 5,
    kNegativeId = 6,
    kSampleRateId = 7,
    kDataModeId = 8,
    kBiasOffsetModeId = 9,
    kSetBiasOffsetId = 10,
    kInjectId = 11,
    kTimerId = 12,
    kMeasureCurrentId = 13,
    kMeasureVoltageId = 14,
    kCmaId = 15,
    kSolenoidId = 16,
  };

  p5900_ControlPanel(wxWindow* parent, const wxString& name = "p5900_ControlPanel");
  ~p5900_ControlPanel() override;

  // Keeps the device (not owned; null lets go of it, ending what ran on the
  // device before) and, when it has a connection, sends it the switches'
  // states as shown.
  void SetDevice(p5900* device);
  p5900* GetDevice() const { return device_; }

  void UpdateFromDevice() override {}
  void SetState(int state) override { state_ = state; }
  int GetState() override { return state_; }

  void EnterDataMode();
  void EnterBiasOffsetMode();
  // Makes the shown bias offset the device's correction and sends the last
  // bias again with it, then enters data mode.
  void ApplyBiasOffset();
  void Inject();
  // The timer's work: shows the latest bias-offset reading.
  void ShowReading();

  static void BiasOffsetCallback(data_stream_event_t* event, void* panel);

  wxTimer& GetTimer() { return timer_; }
  wxFloatSpinCtrl* GetBiasSpinForTesting() const { return bias_; }
  wxFloatSpinCtrl* GetPumpSpinForTesting(int pump) const { return pump == 1 ? pump1_ : pump2_; }
  wxFloatSpinCtrl* GetBiasOffsetSpinForTesting() const { return biasOffset_; }
  RadioButtons* GetMode() const { return mode_; }
  awxCheckButton* GetSwitch(int id) const;
  wxTextCtrl* GetCurrentTextForTesting() const { return current_; }
  wxTextCtrl* GetVoltageTextForTesting() const { return voltage_; }
  wxSpinCtrl* GetInjectionSpin() const { return injection_; }
  wxDipSwitch* GetPolarityForTesting() const { return polarity_; }
  bool IsBusy() const override { return procedures_.IsBusy(); }

 private:
  void CreateControls();
  void OnCommand(wxCommandEvent& event);
  void OnSpinCtrl(wxSpinEvent& event);
  void OnTimer(wxTimerEvent& event);
  // Sends a switch's state (the worker's part).
  static PodResult SendSwitch(p5900& device, int id, bool on);
  // A setting without an answer to show.
  void Send(const wxString& what, std::function<PodResult(p5900&)> command);
  void StopListening();

  p5900* device_ = nullptr;
  int state_ = 0;
  bool listening_ = false;  // the callback is on the device's first stream
  std::atomic<double> reading_{0.0};
  wxTimer timer_;

  wxSpinCtrl* sampleRate_;
  wxFloatSpinCtrl* bias_;
  wxFloatSpinCtrl* pump1_;
  wxFloatSpinCtrl* pump2_;
  RadioButtons* mode_;
  awxCheckButton* cma_;
  awxCheckButton* solenoid_;
  wxFloatSpinCtrl* biasOffset_;
  awxCheckButton* highVoltage_;
  awxCheckButton* positive_;
  awxCheckButton* negative_;
  wxTextCtrl* current_;
  wxTextCtrl* voltage_;
  wxSpinCtrl* injection_;
  wxDipSwitch* polarity_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5900-panel"};
};
