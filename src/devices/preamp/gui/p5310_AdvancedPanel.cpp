/*
 * Gathers a 5310's advanced controls in a two-by-two layout: the A/D reading with stored offsets,
 * ground control with a per-channel sine generator, the TTL lines, and a timed bias ramp.
 * Attaching a device reads everything in one procedure, and ShowReading uses the firmware version
 * to choose between the first- and second-generation TTL layouts. Most control handlers go through
 * the asks wrapper, which drops them without a device or while quiet_ is raised. SetQuietly raises
 * quiet_ around values the panel writes itself, so showing a reading does not send it back. Most
 * refused writes put their control back and say so.
 */
#include "devices/preamp/gui/p5310_AdvancedPanel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/pod/PodEvent.h"
#include "core/widgets/DipSwitch.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/gui/p5310_OffsetsPanel.h"
#include "devices/preamp/gui/p5310_ParameterRows.h"
#include "devices/preamp/p5310.h"
#include "platform/awx/awxLed.h"

namespace {

// Shorthand for the many fixed labels; the parent passed in decides which static box or subpanel
// owns each one.
wxStaticText* Text(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }

}  // namespace

p5310_AdvancedPanel::p5310_AdvancedPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), timer_(this, kTimerId) {
  CreateControls();
}

p5310_AdvancedPanel::~p5310_AdvancedPanel() {
  // Cancels outstanding procedures and stops the ramp timer before the panel's controls are
  // destroyed.
  procedures_.Cancel();
  timer_.Stop();
}

// The offsets subpanel runs its own exchanges, so the panel counts as busy while either one is.
bool p5310_AdvancedPanel::IsBusy() const { return procedures_.IsBusy() || offsets_->IsBusy(); }

void p5310_AdvancedPanel::CreateControls() {
  // Two columns, with 4 px between rows and 8 px between columns. The four blocks below fill them
  // in row order: top-left, top-right, bottom-left, bottom-right.
  auto* grid = new wxFlexGridSizer(2, 4, 8);

  // Top left: the A/D reading above the offsets.
  auto* topLeft = new wxBoxSizer(wxVERTICAL);
  auto* adRow = new wxBoxSizer(wxHORIZONTAL);
  auto* getAd = new wxButton(this, kGetAdId, "Get AD");
  adRow->Add(getAd, 0, wxALL, 1);
  adValue_ = Text(this, "Unknown");
  adRow->Add(adValue_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  topLeft->Add(adRow);
  offsets_ = new p5310_OffsetsPanel(this, "p5310_OffsetsPanel");
  topLeft->Add(offsets_, 0, wxEXPAND);
  grid->Add(topLeft, 0, wxEXPAND);

  // Top right: ground control above the sine generator.
  auto* topRight = new wxBoxSizer(wxVERTICAL);
  auto* groundRow = new wxBoxSizer(wxHORIZONTAL);
  ground_ = new wxCheckBox(this, kGroundId, "Ground Control");
  groundRow->Add(ground_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  auto* getGround = new wxButton(this, kGetGroundId, "Get Value");
  groundRow->Add(getGround, 0, wxALL, 1);
  topRight->Add(groundRow);
  auto* sine = new wxStaticBoxSizer(wxVERTICAL, this, "DAC Sin Output");
  // Controls inside each static box are created as children of the box itself, as wx expects for
  // static box sizers.
  wxWindow* sineArea = sine->GetStaticBox();
  auto* sineGrid = new wxFlexGridSizer(2, 2, 4);
  generator_ = new wxCheckBox(sineArea, kGeneratorId, wxEmptyString);
  wxArrayString channels;
  // Items are "Channel 1" to "Channel 4"; SineChannel turns the selection into a 0-based index.
  for (int c = 1; c <= 4; ++c) channels.Add(wxString::Format("Channel %d", c));
  sineChannel_ =
      new wxComboBox(sineArea, kSineChannelId, channels[0], wxDefaultPosition, wxDefaultSize, channels, wxCB_READONLY);
  sineChannel_->SetSelection(0);
  sineEnabled_ = new wxCheckBox(sineArea, kSineEnabledId, wxEmptyString);
  // Frequency in hertz, from 0 to 25 in steps of 0.1, shown to three decimals; the device reports
  // it back in tenths.
  frequency_ = new wxFloatSpinCtrl(sineArea, wxID_ANY, 0.0, 25.0, 0.1, "%0.3f");
  // Amplitude from 0 to 250, starting at 100.
  amplitude_ =
      new wxSpinCtrl(sineArea, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 250, 100);
  const std::pair<const char*, wxWindow*> sineRows[] = {{"Enable Generator", generator_},
                                                        {"Channel", sineChannel_},
                                                        {"Enabled", sineEnabled_},
                                                        {"Frequency", frequency_},
                                                        {"Amplitude", amplitude_}};
  // Each row puts a label in the first column and its control in the second.
  for (const auto& [label, control] : sineRows) {
    sineGrid->Add(Text(sineArea, label), 0, wxALIGN_CENTER_VERTICAL);
    sineGrid->Add(control, 0, wxEXPAND);
  }
  sine->Add(sineGrid, 0, wxEXPAND | wxALL, 2);
  auto* sineSet = new wxButton(sineArea, kSineSetId, "Set");
  sine->Add(sineSet, 0, wxALL, 2);
  topRight->Add(sine, 0, wxEXPAND);
  grid->Add(topRight, 0, wxEXPAND);

  // Bottom left: the TTL lines.
  auto* ttl = new wxStaticBoxSizer(wxVERTICAL, this, "TTL Controls");
  wxWindow* ttlArea = ttl->GetStaticBox();
  ttlGen1_ = CreateFirstGenerationTtl(ttlArea);
  // Both TTL layouts are built and placed, and ShowReading later shows just one of them. These
  // calls also create ioEvents_, ttlOut_ and lines_, which the bindings below need.
  ttlGen2_ = CreateSecondGenerationTtl(ttlArea);
  ttl->Add(ttlGen1_, 0, wxEXPAND | wxALL, 2);
  ttl->Add(ttlGen2_, 0, wxEXPAND | wxALL, 2);
  auto* getState = new wxButton(ttlArea, kGetStateId, "Get Current State");
  ttl->Add(getState, 0, wxALL, 2);
  grid->Add(ttl, 0, wxEXPAND);

  // Bottom right: the bias run.
  auto* ramp = new wxStaticBoxSizer(wxVERTICAL, this, "Bias Ramp");
  wxWindow* rampArea = ramp->GetStaticBox();
  auto* rampGrid = new wxFlexGridSizer(2, 2, 4);
  // Both biases range from -2 to 2 V with arrow steps of 1 V; the running bias starts at 0.9 V.
  initialBias_ = new wxFloatSpinCtrl(rampArea, wxID_ANY, -2.0, 2.0, 1.0, "%0.3f");
  runningBias_ = new wxFloatSpinCtrl(rampArea, wxID_ANY, -2.0, 2.0, 1.0, "%0.3f");
  runningBias_->SetValue(0.9);
  // Ramp length in seconds, from 1 to 1,000,000 with a default of 450; Tick compares the elapsed
  // count against it.
  duration_ = new wxSpinCtrl(rampArea, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                             1000000, 450);
  // Tick rewrites this once per second while the ramp runs.
  current_ = Text(rampArea, " - 0 s");
  const std::pair<const char*, wxWindow*> rampRows[] = {{"Initial Bias:", initialBias_},
                                                        {"Running Bias:", runningBias_},
                                                        {"Duration(s)", duration_},
                                                        {"Current (s)", current_}};
  for (const auto& [label, control] : rampRows) {
    rampGrid->Add(Text(rampArea, label), 0, wxALIGN_CENTER_VERTICAL);
    rampGrid->Add(control, 0, wxEXPAND);
  }
  auto* initBias = new wxButton(rampArea, kInitBiasId, "Init Bias");
  auto* go = new wxButton(rampArea, kGoId, "Go");
  rampGrid->Add(initBias, 0, wxALL, 1);
  rampGrid->Add(go, 0, wxALL, 1);
  ramp->Add(rampGrid, 0, wxEXPAND | wxALL, 2);
  grid->Add(ramp, 0, wxEXPAND);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  column->Add(grid, 0, wxEXPAND);
  SetSizer(column);

  using jex::widgets::BindFrom;
  // A control asks the unit only with a device, and not while the panel
  // shows a value in it.
  const auto asks = [this](auto action) {
    return [this, action](wxCommandEvent&) {
      if (device_ && !quiet_) action();
    };
  };
  BindFrom(this, wxEVT_BUTTON, getAd, asks([this] { ReadAd(); }));
  BindFrom(this, wxEVT_BUTTON, getGround, asks([this] { ReadGround(); }));
  BindFrom(this, wxEVT_CHECKBOX, ground_, asks([this] { SendChecked(ground_, "ground control", &Set5310Ground); }));
  BindFrom(this, wxEVT_CHECKBOX, generator_,
           asks([this] { SendChecked(generator_, "generator switch", &Set5310Generator); }));
  BindFrom(this, wxEVT_COMBOBOX, sineChannel_, asks([this] { ReadSineGenerator(); }));
  BindFrom(this, wxEVT_CHECKBOX, sineEnabled_, asks([this] { SendSineEnabled(); }));
  BindFrom(this, wxEVT_BUTTON, sineSet, asks([this] { SendSine(); }));
  BindFrom(this, wxEVT_CHECKBOX, ioEvents_, asks([this] { SendIoEvents(); }));
  BindFrom(this, wxEVT_COMMAND_DIPSWITCH_TOGGLED, ttlOut_, asks([this] { SendTtlOut(); }));
  BindFrom(this, wxEVT_BUTTON, getState, asks([this] { RefreshIOState(); }));
  for (int l = 0; l < 2; ++l) {
    const Line& line = lines_[l];
    BindFrom(this, wxEVT_CHECKBOX, line.input, asks([this, l] { SendLineMode(l); }));
    BindFrom(this, wxEVT_CHECKBOX, line.event, asks([this, l] { SendLineEvents(l); }));
    // The Debounce and Rising boxes both send the pair together, so a change to either one resends
    // both.
    for (wxWindow* box : {line.debounce, line.rising})
      BindFrom(this, wxEVT_CHECKBOX, box, asks([this, l] { SendDebounce(l); }));
    // Level switch toggles go to SendLineLevel, which ignores them while the line is an input.
    BindFrom(this, wxEVT_COMMAND_DIPSWITCH_TOGGLED, line.state, asks([this, l] { SendLineLevel(l); }));
  }
  // The ramp buttons are not wrapped by asks: they check device_ themselves and quiet_ does not
  // hold them back.
  BindFrom(this, wxEVT_BUTTON, go, [this](wxCommandEvent& event) { OnGo(event); });
  BindFrom(this, wxEVT_BUTTON, initBias, [this](wxCommandEvent& event) { OnInitBias(event); });
  Bind(wxEVT_TIMER, &p5310_AdvancedPanel::OnTimer, this, kTimerId);
}

wxWindow* p5310_AdvancedPanel::CreateFirstGenerationTtl(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY);
  // Two columns: the IO events box beside a spacer, then the two headers, then the output switch
  // beside the input LED.
  auto* grid = new wxFlexGridSizer(2, 2, 8);
  ioEvents_ = new wxCheckBox(panel, kIoEventsId, "Enable IO Events");
  grid->Add(ioEvents_);
  grid->AddSpacer(0);
  grid->Add(Text(panel, "TTL Out"), 0, wxALIGN_CENTER_HORIZONTAL);
  grid->Add(Text(panel, "TTL In"), 0, wxALIGN_CENTER_HORIZONTAL);
  ttlOut_ = new wxDipSwitch(panel, kTtlOutId, false, wxDefaultPosition, wxSize(16, 32));
  ttlIn_ = new awxLed(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, awxLED_GREEN);
  grid->Add(ttlOut_, 0, wxALIGN_CENTER_HORIZONTAL);
  grid->Add(ttlIn_, 0, wxALIGN_CENTER);
  panel->SetSizer(grid);
  return panel;
}

wxWindow* p5310_AdvancedPanel::CreateSecondGenerationTtl(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY);
  // Six columns: a header row, then one row per TTL line holding the label, four option boxes and
  // a cell that stacks an LED beside a switch.
  auto* grid = new wxFlexGridSizer(6, 2, 6);
  for (const char* header : {"Line", "Input?", "Event?", "Debounce?", "Rising?", "State"})
    grid->Add(Text(panel, header));
  // One row of ids per line, in column order: input, event, debounce, rising, level switch.
  const int ids[2][5] = {{kTtl1InputId, kTtl1EventId, kTtl1DebounceId, kTtl1RisingId, kTtl1SwitchId},
                         {kTtl2InputId, kTtl2EventId, kTtl2DebounceId, kTtl2RisingId, kTtl2SwitchId}};
  for (int l = 0; l < 2; ++l) {
    Line& line = lines_[l];
    grid->Add(Text(panel, wxString::Format("TTL %d", l + 1)), 0, wxALIGN_CENTER_VERTICAL);
    line.input = new wxCheckBox(panel, ids[l][0], wxEmptyString);
    line.event = new wxCheckBox(panel, ids[l][1], wxEmptyString);
    line.debounce = new wxCheckBox(panel, ids[l][2], wxEmptyString);
    line.rising = new wxCheckBox(panel, ids[l][3], wxEmptyString);
    for (wxCheckBox* box : {line.input, line.event, line.debounce, line.rising}) grid->Add(box, 0, wxALIGN_CENTER);
    auto* state = new wxBoxSizer(wxHORIZONTAL);
    line.led = new awxLed(panel, wxID_ANY);
    // The LED shows an input's level and the switch sets an output's level; ShowLineMode shows
    // only the one that fits the line's mode.
    line.state = new wxDipSwitch(panel, ids[l][4], false, wxDefaultPosition, wxSize(16, 32));
    state->Add(line.led, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    state->Add(line.state, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(state);
  }
  panel->SetSizer(grid);
  return panel;
}

// ---- device

void p5310_AdvancedPanel::SetDevice(p5310* device) {
  // Whatever was running is cancelled before device_ changes; each run already holds its own copy
  // of the pointer it started with.
  procedures_.Cancel();
  device_ = device;
  // The offsets subpanel gets the same device, including null, and reads its stored values
  // alongside this panel's read.
  offsets_->SetDevice(device);
  // A null device leaves the controls showing their last values, and the asks wrapper then blocks
  // the wrapped handlers.
  if (!device_) return;
  offsets_->ReadStored();
  p5310* attached = device_;
  // One procedure reads the whole advanced state, and ShowReading applies the result on
  // completion.
  procedures_.Run<p5310AdvancedReading>(
      "Reading the 5310", [attached](const PanelProcedures::Context&) { return Read5310Advanced(*attached); },
      [this](const p5310AdvancedReading& reading) { ShowReading(reading); }, true);
}

void p5310_AdvancedPanel::ShowReading(const p5310AdvancedReading& reading) {
  firmwareMajor_ = reading.major;
  firmwareMinor_ = reading.minor;
  firmwareBuild_ = reading.build;
  // The firmware version decides which TTL layout is shown, and the generation it gives is also
  // passed to later IO state reads.
  secondGeneration_ = Is5310SecondGeneration(reading.major, reading.minor);
  ttlGen2_->Show(secondGeneration_);
  ttlGen1_->Show(!secondGeneration_);
  Layout();
  ForceRelayout(this);
  // Ground is optional in the reading; when it was not read, the box keeps its current value.
  if (reading.ground) SetQuietly(ground_, *reading.ground);
  ShowIoState(reading.io);
}

void p5310_AdvancedPanel::SetQuietly(wxDipSwitch* control, bool value) {
  // quiet_ is raised only for the duration of SetValue, so any control event raised by the change
  // in that window is dropped by the asks wrapper.
  quiet_ = true;
  control->SetValue(value);
  quiet_ = false;
}

void p5310_AdvancedPanel::SetQuietly(wxCheckBox* control, bool value) {
  // Same as the switch overload, for check boxes.
  quiet_ = true;
  control->SetValue(value);
  quiet_ = false;
}

void p5310_AdvancedPanel::RefreshIOState() {
  if (!device_) return;
  p5310* attached = device_;
  // The generation is copied so the worker never reads the member, and the read is parsed for the
  // generation in force when it started.
  const bool secondGeneration = secondGeneration_;
  procedures_.Run<p5310IoState>(
      "Reading the TTL lines",
      [attached, secondGeneration](const PanelProcedures::Context&) {
        return Read5310IoState(*attached, secondGeneration);
      },
      [this](const p5310IoState& state) { ShowIoState(state); }, true);
}

void p5310_AdvancedPanel::ShowLineMode(int line, bool input) {
  Line& l = lines_[line];
  // An input line shows its LED and enables its Event box; an output line shows its switch and
  // disables Event.
  l.led->Show(input);
  l.state->Show(!input);
  l.event->Enable(input);
  ttlGen2_->Layout();
}

void p5310_AdvancedPanel::ShowIoState(const p5310IoState& state) {
  // First-generation units have one output and one input, and each is updated only when it was
  // read.
  if (!state.secondGeneration) {
    if (state.ttlOut) SetQuietly(ttlOut_, *state.ttlOut);
    if (state.ttlIn) ttlIn_->SetOn(*state.ttlIn);
    return;
  }
  // The second generation needs the status byte; without it nothing changes, including the
  // debounce and level values.
  if (!state.status) return;
  const uint8_t status = *state.status;
  for (int l = 0; l < 2; ++l) {
    // A line is an input when its output bit in status is clear, e.g. a status with neither output
    // bit set makes both lines inputs.
    const bool input = (status & k5310OutputBit[l]) == 0;
    SetQuietly(lines_[l].input, input);
    ShowLineMode(l, input);
    SetQuietly(lines_[l].event, (status & k5310EventsBit[l]) != 0);
    // The debounce value holds two bytes per line: the first drives Debounce and the second drives
    // Rising, and any non-zero byte counts as set.
    if (const auto& debounce = state.debounce[static_cast<size_t>(l)]) {
      SetQuietly(lines_[l].debounce, (*debounce)[0] != 0);
      SetQuietly(lines_[l].rising, (*debounce)[1] != 0);
    }
  }
  // The first-generation IO events box follows the event bits: it is checked when either line has
  // events on.
  SetQuietly(ioEvents_, (status & (k5310EventsBit[0] | k5310EventsBit[1])) != 0);
  for (int l = 0; l < 2; ++l) {
    const auto& level = state.level[static_cast<size_t>(l)];
    // A missing level ends the loop, so when the first line's level is absent, the second line's
    // level is not shown either.
    if (!level) return;
    // Only level 1 counts as high, and the switch and the LED both follow it.
    SetQuietly(lines_[l].state, *level == 1);
    lines_[l].led->SetOn(*level == 1);
  }
}

void p5310_AdvancedPanel::Send(const wxString& what, std::function<PodResult(p5310&)> command,
                               std::function<void()> refused) {
  // Runs command against device_ through procedures_. refused is optional and runs only when the
  // result is not kPodOk.
  procedures_.RunOn<p5310>(device_, what, std::move(command), [refused = std::move(refused)](PodResult result) {
    if (result != kPodOk && refused) refused();
  });
}

void p5310_AdvancedPanel::SendChecked(wxCheckBox* box, const wxString& setting,
                                      std::function<PodResult(p5310&, bool on)> command) {
  // The box's new state is captured at click time. On refusal the box is put back quietly, so the
  // revert does not send again.
  const bool on = box->IsChecked();
  Send(
      "Setting the " + setting, [on, command = std::move(command)](p5310& device) { return command(device, on); },
      [this, box, on, setting] {
        SetQuietly(box, !on);
        p5310_rows::ShowRefused(setting);
      });
}

// ---- what each control asks

void p5310_AdvancedPanel::ReadAd() {
  // This runs only through the asks wrapper, so device_ is set when the copy is taken.
  p5310* attached = device_;
  procedures_.Run<std::optional<uint16_t>>(
      "Reading the A/D", [attached](const PanelProcedures::Context&) { return Read5310Adc(*attached); },
      [this](const std::optional<uint16_t>& reading) {
        // A failed read leaves the previous label, which is "Unknown" until the first success.
        if (reading) adValue_->SetLabel(wxString::Format("%d", *reading));
      });
}

void p5310_AdvancedPanel::ReadGround() {
  p5310* attached = device_;
  procedures_.Run<std::optional<bool>>(
      "Reading the ground control", [attached](const PanelProcedures::Context&) { return Read5310Ground(*attached); },
      [this](const std::optional<bool>& on) {
        if (on) SetQuietly(ground_, *on);
      });
}

uint8_t p5310_AdvancedPanel::SineChannel() const {
  // GetSelection is -1 when nothing is selected, and that is clamped to 0: "Channel 3" gives 2,
  // and no selection gives 0, the first channel.
  return static_cast<uint8_t>(std::max(sineChannel_->GetSelection(), 0));
}

void p5310_AdvancedPanel::SendSineEnabled() {
  // The channel is fixed at click time, so changing the combo box while the command runs does not
  // redirect it.
  const uint8_t channel = SineChannel();
  SendChecked(sineEnabled_, "sine output switch",
              [channel](p5310& device, bool on) { return device.EnableDAC_AC(channel, on); });
}

void p5310_AdvancedPanel::SendSine() {
  const uint8_t channel = SineChannel();
  const double hertz = frequency_->GetValue();
  const int amplitude = amplitude_->GetValue();
  // A refused sine setting is only reported; the spin controls keep what the user entered.
  Send(
      "Setting the sine generator",
      [channel, hertz, amplitude](p5310& device) { return Set5310Sine(device, channel, hertz, amplitude); },
      [] { p5310_rows::ShowRefused("sine generator's settings"); });
}

void p5310_AdvancedPanel::SendIoEvents() {
  const bool on = ioEvents_->IsChecked();
  // Called directly rather than through procedures_, so the handler waits for the unit. true means
  // the unit accepted; otherwise the box is put back.
  if (Send5310IoEvents(*device_, on)) return;
  SetQuietly(ioEvents_, !on);
  p5310_rows::ShowRefused("IO events switch");
}

void p5310_AdvancedPanel::SendTtlOut() {
  const bool on = ttlOut_->GetValue();
  Send(
      "Setting the TTL output", [on](p5310& device) { return Set5310TtlOut(device, on); },
      [this, on] {
        // On refusal the switch goes back to its previous position quietly.
        SetQuietly(ttlOut_, !on);
        p5310_rows::ShowRefused("TTL output");
      });
}

void p5310_AdvancedPanel::SendLineMode(int line) {
  const bool input = lines_[line].input->IsChecked();
  const bool level = lines_[line].state->GetValue();
  // The Event box follows the new mode at once, and it is put back together with the Input box if
  // the unit refuses.
  lines_[line].event->Enable(input);
  // The switch's current level is sent along with the mode.
  procedures_.RunOn<p5310>(
      device_, wxString::Format("Setting the mode of TTL %d", line + 1),
      [line, input, level](p5310& device) { return Set5310LineMode(device, line, input, level); },
      [this, line, input](PodResult result) {
        if (result == kPodOk) {
          // On success the IO state is read again, so the LEDs, switches and boxes show what the
          // unit now reports.
          RefreshIOState();
          return;
        }
        SetQuietly(lines_[line].input, !input);
        lines_[line].event->Enable(!input);
        p5310_rows::ShowRefused(wxString::Format("mode of TTL %d", line + 1));
      });
}

void p5310_AdvancedPanel::SendLineEvents(int line) {
  const bool on = lines_[line].event->IsChecked();
  // Like SendIoEvents, this runs directly; on refusal the box is put back quietly.
  if (Send5310LineEvents(*device_, line, on)) return;
  SetQuietly(lines_[line].event, !on);
  p5310_rows::ShowRefused("events switch");
}

void p5310_AdvancedPanel::SendDebounce(int line) {
  // Sends both boxes of the line together. A refusal is reported, but the boxes are not put back.
  if (!Send5310LineDebounce(*device_, line, lines_[line].debounce->IsChecked(), lines_[line].rising->IsChecked()))
    p5310_rows::ShowRefused("debounce setting");
}

void p5310_AdvancedPanel::SendLineLevel(int line) {
  // An input line's level comes from the unit, so toggling its hidden switch sends nothing.
  if (lines_[line].input->IsChecked()) return;
  const bool on = lines_[line].state->GetValue();
  procedures_.RunOn<p5310>(
      device_, wxString::Format("Setting the level of TTL %d", line + 1),
      [line, on](p5310& device) { return Set5310LineLevel(device, line, on); },
      [this, line, on](PodResult result) {
        if (result == kPodOk) {
          // The LED follows the new level only after the unit accepts it.
          lines_[line].led->SetOn(on);
          return;
        }
        SetQuietly(lines_[line].state, !on);
        p5310_rows::ShowRefused(wxString::Format("level of TTL %d", line + 1));
      });
}

void p5310_AdvancedPanel::ReadSineGenerator() {
  const uint8_t channel = SineChannel();
  p5310* attached = device_;
  procedures_.Run<p5310Sine>(
      "Reading the sine generator",
      [attached, channel](const PanelProcedures::Context&) { return Read5310Sine(*attached, channel); },
      [this](const p5310Sine& sine) {
        // A failed read leaves all three controls as they were.
        if (!sine.read) return;
        // The unit reports frequency in tenths of a hertz, e.g. 125 shows as 12.5.
        frequency_->SetValue(sine.tenths / 10.0);
        amplitude_->SetValue(sine.amplitude);
        // The Enabled box changes only when the unit reported its state.
        if (sine.enabled) sineEnabled_->SetValue(*sine.enabled);
      });
}

// ---- bias run

void p5310_AdvancedPanel::SetAllBiases(double volts) {
  if (!device_) return;
  p5310* attached = device_;
  procedures_.Run<std::string>(
      "Setting the biases",
      [attached, volts](const PanelProcedures::Context&) { return Set5310Biases(*attached, volts); },
      [](const std::string& refused) {
        // An empty string means the bias was accepted. Otherwise the string's text is shown after
        // "bias of channel".
        if (!refused.empty()) p5310_rows::ShowRefused("bias of channel " + wxString::FromUTF8(refused));
      });
}

void p5310_AdvancedPanel::OnGo(wxCommandEvent&) {
  if (!device_) return;
  // Each Go restarts the count from zero, and Start restarts the timer if it was already running.
  elapsed_ = 0;
  SetAllBiases(runningBias_->GetValue());
  // Ticks every 1000 ms until Tick stops it.
  timer_.Start(1000);
}

void p5310_AdvancedPanel::OnInitBias(wxCommandEvent&) {
  // Init Bias sets every channel to 0 V, not to the Initial Bias value, and does not touch the
  // ramp timer.
  if (device_) SetAllBiases(0.0);
}

void p5310_AdvancedPanel::OnTimer(wxTimerEvent&) { Tick(); }

void p5310_AdvancedPanel::Tick() {
  ++elapsed_;
  // The running bias holds while elapsed is within the duration. With 450, ticks 1 to 450 show the
  // count and tick 451 ends the ramp.
  if (elapsed_ <= static_cast<uint32_t>(duration_->GetValue())) {
    current_->SetLabel(wxString::Format("%d s", static_cast<int>(elapsed_)));
    return;
  }
  // After the duration, the timer stops, the biases go to the Initial Bias value if a device is
  // attached, and the counter shows 0 s.
  timer_.Stop();
  if (device_) SetAllBiases(initialBias_->GetValue());
  current_->SetLabel(wxString::Format("%d s", 0));
}
