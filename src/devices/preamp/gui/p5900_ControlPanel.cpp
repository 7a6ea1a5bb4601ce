/*
 * Builds the 5900 control panel's widgets and sends each control's change to the device as it
 * happens. Settings and switches run on the panel's PanelProcedures worker, so waiting for a reply
 * never blocks the GUI thread. Each result comes back on the GUI thread, where a refused switch is
 * set back and the user is told. In bias-offset mode a static callback on the device's first
 * stream stores each reading in an atomic, and a one-second timer copies the latest one into the
 * bias-offset spin. SetDevice, the destructor and data mode all stop the listening and the timer,
 * so no stale reading or result reaches the panel.
 */
#include "devices/preamp/gui/p5900_ControlPanel.h"

#include <cfloat>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/pod/PodEvent.h"
#include "core/widgets/DipSwitch.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/BiasDac.h"
#include "devices/preamp/p5900.h"
#include "platform/awx/awxCheckButton.h"
#include "platform/modal/ModalSeam.h"

namespace {

wxStaticText* Label(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }

awxCheckButton* Toggle(wxWindow* parent, int id, bool on) {
  auto* toggle = new awxCheckButton(parent, id, wxDefaultPosition, wxSize(24, 32));
  toggle->SetValue(on);
  return toggle;
}

// The range is ±2.048 V. The bias spin is given bias_dac::kVoltsPerCount as its step, so one arrow
// press moves the bias by one DAC count.
wxFloatSpinCtrl* Volts(wxWindow* parent, int id, double step) {
  auto* spin = new wxFloatSpinCtrl(parent, id, -2.048, 2.048, step, "%0.3f", "FloatSpinButton");
  spin->GetTextCtrl()->SetMinSize(wxSize(70, -1));
  spin->SetValue(0.0);
  return spin;
}

wxTextCtrl* ReadOut(wxWindow* parent) {
  return new wxTextCtrl(parent, wxID_ANY, " ", wxDefaultPosition, wxSize(100, -1), wxTE_READONLY | wxBORDER_SIMPLE);
}

// Gives the names used in refusal messages. Any id not listed, kSolenoidId included, yields
// "Solenoid", so callers must pass only switch ids.
const char* SwitchName(int id) {
  switch (id) {
    case p5900_ControlPanel::kHighVoltageId: return "High Voltage On";
    case p5900_ControlPanel::kPositiveId: return "High Voltage +";
    case p5900_ControlPanel::kNegativeId: return "High Voltage -";
    case p5900_ControlPanel::kCmaId: return "CMA";
    default: return "Solenoid";
  }
}

}  // namespace

// The timer is tied to this panel with kTimerId, which is the id that CreateControls binds OnTimer
// to.
p5900_ControlPanel::p5900_ControlPanel(wxWindow* parent, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      timer_(this, kTimerId) {
  CreateControls();
}

p5900_ControlPanel::~p5900_ControlPanel() {
  // No sample or result may reach a panel that is gone.
  StopListening();
  procedures_.Cancel();
  // This is cleared only after StopListening, which needs the device to find the stream that holds
  // the callback.
  device_ = nullptr;
  timer_.Stop();
}

void p5900_ControlPanel::CreateControls() {
  auto* main = new wxBoxSizer(wxVERTICAL);

  auto* top = new wxFlexGridSizer(2, 0, 16);
  auto* settings = new wxFlexGridSizer(2, 2, 6);
  // The spin is created disabled, so OnSpinCtrl runs only if something enables it. Its range is 1
  // to 40, and it starts at 10.
  sampleRate_ =
      new wxSpinCtrl(this, kSampleRateId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 40, 10);
  sampleRate_->Disable();
  bias_ = Volts(this, kBiasId, bias_dac::kVoltsPerCount);
  pump1_ = Volts(this, kPump1Id, 0.01);
  pump2_ = Volts(this, kPump2Id, 0.01);
  mode_ =
      new RadioButtons(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 1, wxTAB_TRAVERSAL, "radioBox");
  wxRadioButton* dataMode = mode_->AddButton("Data", kDataModeId);
  wxRadioButton* biasOffsetMode = mode_->AddButton("Bias Offset", kBiasOffsetModeId);
  // The panel opens showing the bias-offset mode. The stream callback and the timer start only
  // when EnterBiasOffsetMode runs.
  mode_->SetSelection(kBiasOffsetModeId);
  // Each pair becomes a label cell followed by its control, filling the two-column grid row by
  // row.
  const std::pair<const char*, wxWindow*> rows[] = {{"Sample Rate (HZ)", sampleRate_},
                                                    {"Bias (V)", bias_},
                                                    {"Pump 1 (V)", pump1_},
                                                    {"Pump 2 (V) ", pump2_},
                                                    {"Mode", mode_}};
  for (const auto& [text, control] : rows) {
    settings->Add(Label(this, text), 0, wxALIGN_CENTER_VERTICAL);
    settings->Add(control, 0, wxEXPAND);
  }
  top->Add(settings);

  auto* switches = new wxFlexGridSizer(2, 0, 4);
  cma_ = Toggle(this, kCmaId, false);
  solenoid_ = Toggle(this, kSolenoidId, false);
  const std::pair<const char*, wxWindow*> switchRows[] = {{" ", nullptr}, {"  CMA", cma_}, {" ", nullptr},
                                                          {" ", nullptr}, {" ", nullptr},  {"Solenoid", solenoid_},
                                                          {" ", nullptr}};
  // These texts are paired by index with switchRows. A row without a control shows its side text
  // in the second column, so each toggle has "On" above it and "Off" below it. For example, row 0
  // is a blank beside "On", row 1 is "CMA" beside cma_, and row 2 is a blank beside "Off". The
  // nullptr entries are never read, because those rows have a control.
  const char* const sideTexts[] = {"On", nullptr, "Off", " ", "On", nullptr, "Off"};
  for (size_t r = 0; r < std::size(switchRows); ++r) {
    switches->Add(Label(this, switchRows[r].first), 0, wxALIGN_CENTER_VERTICAL);
    if (switchRows[r].second)
      switches->Add(switchRows[r].second, 0, wxALIGN_CENTER_HORIZONTAL);
    else
      switches->Add(Label(this, sideTexts[r]), 0, wxALIGN_CENTER_HORIZONTAL);
  }
  top->Add(switches);
  main->Add(top, 0, wxALL, 4);

  auto* offsetRow = new wxBoxSizer(wxHORIZONTAL);
  // The spin is unbounded with a step of 1, because it also displays the live reading, which can
  // be any value.
  biasOffset_ = new wxFloatSpinCtrl(this, wxID_ANY, -DBL_MAX, DBL_MAX, 1.0, "%0.3f", "FloatSpinButton");
  biasOffset_->GetTextCtrl()->SetMinSize(wxSize(70, -1));
  offsetRow->Add(Label(this, "Bias Offset"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  offsetRow->Add(biasOffset_, 0, wxALIGN_CENTER_VERTICAL);
  auto* setBiasOffset = new wxButton(this, kSetBiasOffsetId, "Set Bias Offset");
  offsetRow->Add(setBiasOffset, 0, wxLEFT, 4);
  main->Add(offsetRow, 0, wxALL, 4);

  auto* hv = new wxStaticBoxSizer(wxHORIZONTAL, this, "High Voltage");
  // Controls inside the box are created as children of the static box rather than of the panel.
  wxWindow* hvArea = hv->GetStaticBox();
  auto* hvSwitches = new wxFlexGridSizer(3, 0, 8);
  for (const char* text : {"On", "+", "-"}) hvSwitches->Add(Label(hvArea, text), 0, wxALIGN_CENTER_HORIZONTAL);
  highVoltage_ = Toggle(hvArea, kHighVoltageId, false);
  // Positive and negative start on and high voltage starts off. SetDevice sends these shown states
  // to the device.
  positive_ = Toggle(hvArea, kPositiveId, true);
  negative_ = Toggle(hvArea, kNegativeId, true);
  for (awxCheckButton* toggle : {highVoltage_, positive_, negative_}) hvSwitches->Add(toggle);
  hv->Add(hvSwitches, 0, wxALL, 4);
  auto* readings = new wxFlexGridSizer(3, 2, 4);
  current_ = ReadOut(hvArea);
  voltage_ = ReadOut(hvArea);
  readings->Add(Label(hvArea, "Current (mA)"), 0, wxALIGN_CENTER_VERTICAL);
  readings->Add(current_);
  auto* measureCurrent = new wxButton(hvArea, kMeasureCurrentId, "Measure");
  readings->Add(measureCurrent);
  readings->Add(Label(hvArea, "Voltage (V)"), 0, wxALIGN_CENTER_VERTICAL);
  readings->Add(voltage_);
  auto* measureVoltage = new wxButton(hvArea, kMeasureVoltageId, "Measure");
  readings->Add(measureVoltage);
  hv->Add(readings, 0, wxALL, 4);
  main->Add(hv, 0, wxEXPAND | wxALL, 0);

  auto* injectRow = new wxBoxSizer(wxHORIZONTAL);
  // The range 1 to 65000 keeps the value within the uint16_t that Inject casts it to.
  injection_ =
      new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 65000, 1000);
  injectRow->Add(Label(this, "Injection (ms)"), 0, wxALIGN_CENTER);
  injectRow->Add(injection_, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 4);
  auto* polarity = new wxBoxSizer(wxVERTICAL);
  polarity_ = new wxDipSwitch(this, wxID_ANY, false, wxDefaultPosition, wxSize(12, 30), wxBORDER_SIMPLE, "wxDipSwitch");
  polarity->Add(Label(this, "+"), 0, wxALIGN_CENTER);
  polarity->Add(polarity_, 0, wxALIGN_CENTER);
  polarity->Add(Label(this, "-"), 0, wxALIGN_CENTER);
  injectRow->Add(polarity, 0, wxALIGN_CENTER);
  auto* inject = new wxButton(this, kInjectId, "Inject");
  injectRow->Add(inject, 0, wxALIGN_CENTER | wxLEFT, 4);
  main->Add(injectRow, 0, wxALL, 4);

  main->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 2);
  SetSizer(main);

  using jex::widgets::BindFrom;
  // One handler serves every command event, and OnCommand dispatches by window id. This is why
  // each control is created with its own enum id.
  const auto onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
  for (wxWindow* field : {bias_, pump1_, pump2_}) BindFrom(this, wxEVT_COMMAND_FLOATSPIN_UPDATED, field, onCommand);
  for (wxWindow* toggle : {highVoltage_, positive_, negative_, cma_, solenoid_})
    BindFrom(this, wxEVT_MENU, toggle, onCommand);
  for (wxWindow* choice : {dataMode, biasOffsetMode}) BindFrom(this, wxEVT_RADIOBUTTON, choice, onCommand);
  for (wxWindow* button : {setBiasOffset, inject, measureCurrent, measureVoltage})
    BindFrom(this, wxEVT_BUTTON, button, onCommand);
  BindFrom(this, wxEVT_SPINCTRL, sampleRate_, [this](wxSpinEvent& event) { OnSpinCtrl(event); });
  Bind(wxEVT_TIMER, &p5900_ControlPanel::OnTimer, this, kTimerId);
}

// Maps a switch id to its toggle and returns null for any other id. OnCommand checks for that null
// before acting.
awxCheckButton* p5900_ControlPanel::GetSwitch(int id) const {
  switch (id) {
    case kHighVoltageId: return highVoltage_;
    case kPositiveId: return positive_;
    case kNegativeId: return negative_;
    case kCmaId: return cma_;
    case kSolenoidId: return solenoid_;
    default: return nullptr;
  }
}

// Listening stops before device_ changes, because StopListening removes the callback from the
// stream of the device it still holds. Pending work on the old device is cancelled too.
void p5900_ControlPanel::SetDevice(p5900* device) {
  StopListening();
  timer_.Stop();
  procedures_.Cancel();
  device_ = device;
  if (!device_ || !device_->GetConnection()) return;  // nothing to tell a device without a link
  // The toggles' states are read here on the GUI thread and captured by value, so the worker never
  // touches a widget.
  std::vector<std::pair<int, bool>> switches;
  for (int id : {kHighVoltageId, kPositiveId, kNegativeId, kCmaId, kSolenoidId})
    if (const awxCheckButton* toggle = GetSwitch(id)) switches.emplace_back(id, toggle->GetValue());
  // A copy of the pointer is captured so the worker's lambda does not need this.
  p5900* attached = device_;
  procedures_.Run<std::vector<int>>(
      "Sending the switches",
      [attached, switches](const PanelProcedures::Context&) {
        // Every switch is sent, even after one is refused. Refused ids are gathered in order; for
        // example, refusing CMA and Solenoid yields the message text "CMA, Solenoid".
        std::vector<int> refused;
        for (const auto& [id, on] : switches)
          if (SendSwitch(*attached, id, on) != kPodOk) refused.push_back(id);
        return refused;
      },
      [](const std::vector<int>& refused) {
        // The toggles keep what they show. Only the user is told, unlike a single switch change,
        // which is set back.
        if (refused.empty()) return;
        wxString names;
        for (int id : refused) names += wxString(names.empty() ? "" : ", ") + SwitchName(id);
        jex::modal::MessageBox(
            "The 5900 did not take the state of these switches, which may differ from what is shown: " + names + ".",
            "Message", wxOK | wxCENTRE);
      },
      true);
}

// Static, so the worker can call it without the panel. An id that is not a switch is reported as
// kPodOk and sends nothing.
PodResult p5900_ControlPanel::SendSwitch(p5900& device, int id, bool on) {
  switch (id) {
    case kHighVoltageId: return device.EnableHighVoltage(on);
    case kPositiveId: return device.EnableHighVoltagePositive(on);
    case kNegativeId: return device.EnableHighVoltageNegative(on);
    case kCmaId: return device.EnableCMAPump(on);
    case kSolenoidId: return device.EnableSolenoid(on);
    default: return kPodOk;
  }
}

// Uses device_ as it is at the time of the call. The command's result is left to the worker's
// status line.
void p5900_ControlPanel::Send(const wxString& what, std::function<PodResult(p5900&)> command) {
  procedures_.RunOn<p5900>(device_, what, std::move(command));
}

void p5900_ControlPanel::OnCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  switch (id) {
    case kBiasId: {
      const double volts = bias_->GetValue();
      Send("Setting the bias", [volts](p5900& device) { return device.SetBias(volts); });
      return;
    }
    case kPump1Id:
    case kPump2Id: {
      // The volts are turned into a DAC code here on the GUI thread. The worker sends the code,
      // and first selects which pump receives it.
      const auto volts = static_cast<float>((id == kPump1Id ? pump1_ : pump2_)->GetValue());
      const uint16_t code = bias_dac::CodeOfVolts(volts);
      const bool first = id == kPump1Id;
      Send("Setting the pump",
           [first, code](p5900& device) { return first ? device.SetPump1DAC(code) : device.SetPump2DAC(code); });
      return;
    }
    case kHighVoltageId:
    case kPositiveId:
    case kNegativeId:
    case kCmaId:
    case kSolenoidId: {
      awxCheckButton* toggle = GetSwitch(id);
      // Without a device the toggle keeps its new state and nothing is sent.
      if (!device_ || !toggle) return;
      const bool on = toggle->GetValue();
      procedures_.RunOn<p5900>(
          device_, "Setting the switch", [id, on](p5900& device) { return SendSwitch(device, id, on); },
          [this, id, on](PodResult result) {
            if (result == kPodOk) return;
            GetSwitch(id)->SetValue(!on);
            jex::modal::MessageBox(
                PodResultIsNoAnswer(result)
                    ? wxString::Format("The 5900 is not answering: its %s switch is shown as it was.", SwitchName(id))
                    : wxString::Format("The 5900 did not take the %s switch; it is shown as it was.", SwitchName(id)),
                "Message", wxOK | wxCENTRE);
          });
      return;
    }
    case kDataModeId:
      // Without a device the radio selection still moves, but nothing else happens.
      if (device_) EnterDataMode();
      return;
    case kBiasOffsetModeId:
      if (device_) EnterBiasOffsetMode();
      return;
    case kSetBiasOffsetId:
      if (device_) ApplyBiasOffset();
      return;
    case kInjectId:
      if (device_) Inject();
      return;
    case kMeasureCurrentId:
    case kMeasureVoltageId: {
      if (!device_) return;
      const bool current = id == kMeasureCurrentId;
      p5900* attached = device_;
      procedures_.Run<std::optional<uint16_t>>(
          current ? "Measuring the current" : "Measuring the voltage",
          [attached, current](const PanelProcedures::Context&) -> std::optional<uint16_t> {
            uint16_t reading = 0;
            if (attached->Query(current ? "GetHVCurrent" : "GetHVVoltage", &reading) != kPodOk) return std::nullopt;
            return reading;
          },
          [this, current](const std::optional<uint16_t>& reading) {
            // The reply's integer is shown as it came back, in decimal.
            if (reading) (current ? current_ : voltage_)->ChangeValue(wxString::Format("%d", *reading));
          });
      return;
    }
    default: return;
  }
}

void p5900_ControlPanel::OnSpinCtrl(wxSpinEvent&) {
  if (device_) device_->SetSampleRate(static_cast<uint32_t>(sampleRate_->GetValue()));
}

void p5900_ControlPanel::StopListening() {
  // listening_ makes a second call do nothing. The flag is cleared even without a device, and the
  // callback is removed only when the device has a stream.
  if (!listening_) return;
  listening_ = false;
  if (device_ && device_->GetStreamCount() > 0)
    device_->GetStream(0)->RemoveCallback(&p5900_ControlPanel::BiasOffsetCallback, this);
}

void p5900_ControlPanel::EnterDataMode() {
  StopListening();
  // The timer stops after the command is queued, so the bias-offset spin keeps the last reading it
  // showed.
  Send("Entering the data mode", [](p5900& device) { return device.SetGroundControl(0); });
  timer_.Stop();
}

void p5900_ControlPanel::EnterBiasOffsetMode() {
  Send("Entering the bias-offset mode", [](p5900& device) { return device.SetGroundControl(1); });
  // listening_ keeps the callback from being added twice. Callers must ensure device_ is not null;
  // OnCommand checks this first.
  if (!listening_ && device_->GetStreamCount() > 0) {
    device_->GetStream(0)->AddCallback(&p5900_ControlPanel::BiasOffsetCallback, this);
    listening_ = true;
  }
  timer_.Start(1000);
}

// Runs on the packet thread, so it only stores into the atomic. Events that carry a given time or
// are not data changes are skipped, as are values that cannot be read as double.
void p5900_ControlPanel::BiasOffsetCallback(data_stream_event_t* event, void* panel) {
  auto* self = static_cast<p5900_ControlPanel*>(panel);
  if (!self || !event || event->time_given != 0 || event->change_kind != DATA_STREAM_DATA) return;
  double value = 0.0;
  if (ReadValueAsDouble(event->value, &value)) self->reading_.store(value);
}

void p5900_ControlPanel::OnTimer(wxTimerEvent&) { ShowReading(); }

// reading_ starts at 0.0, so the spin shows 0 until the first sample arrives.
void p5900_ControlPanel::ShowReading() { biasOffset_->SetValue(reading_.load()); }

void p5900_ControlPanel::ApplyBiasOffset() {
  // The offset is read before anything else, so the value applied is the one the user saw. The
  // timer keeps running until EnterDataMode and could overwrite the spin.
  const auto offset = static_cast<float>(biasOffset_->GetValue());
  StopListening();
  // Set directly on the device. The worker then resends the device's last bias, so that the new
  // offset takes effect with it.
  device_->SetBiasOffset(offset);
  Send("Setting the bias", [](p5900& device) { return device.SetBias(device.GetLastBias()); });
  EnterDataMode();
  // Set in code so that the radio buttons match the data mode just entered.
  mode_->SetSelection(kDataModeId);
}

void p5900_ControlPanel::Inject() {
  // The spin's maximum of 65000 fits in uint16_t.
  const auto time = static_cast<uint16_t>(injection_->GetValue());
  const bool positive = polarity_->GetValue();
  // The panel's note follows the device's own, whatever the device answered.
  procedures_.RunOn<p5900>(
      device_, "Injecting", [time, positive](p5900& device) { return device.InjectSample(time, positive); },
      [this, time, positive](PodResult) {
        char text[64];
        // For example, 1000 ms with positive polarity gives "Injection: 1000 ms, +".
        std::snprintf(text, sizeof text, "Injection: %d ms, %s", static_cast<int>(time), positive ? "+" : "-");
        device_->AddAnnotation(text, -1, cpHighTime::Now());
      });
}
