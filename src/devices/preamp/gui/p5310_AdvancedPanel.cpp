#include "devices/preamp/gui/p5310_AdvancedPanel.h"

#include <algorithm>
#include <cmath>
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
#include "devices/preamp/BiasDac.h"
#include "devices/preamp/gui/p5310_OffsetsPanel.h"
#include "devices/preamp/gui/p5310_ParameterRows.h"
#include "devices/preamp/p5310.h"
#include "platform/awx/awxLed.h"

namespace {

// Bits of "GetIOStatus".
constexpr uint8_t kOutputBit[2] = {0x01, 0x02};
constexpr uint8_t kEventsBit[2] = {0x10, 0x20};
constexpr uint8_t kInputMode = 3;
constexpr uint8_t kDebounceDelay = 10;

const char* const kSetLine[2] = {"SetTTL1", "SetTTL2"};
const char* const kGetLine[2] = {"GetTTL1", "GetTTL2"};
const char* const kLineDebounce[2] = {"SetTTL1DB", "SetTTL2DB"};
const char* const kGetLineDebounce[2] = {"GetTTL1DB", "GetTTL2DB"};
const char* const kLineEvents[2] = {"EnableTTLEvents", "EnableTTLEvents2"};

wxStaticText* Text(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }

uint8_t Checked(const wxCheckBox* box) { return box->IsChecked() ? 1 : 0; }

// The line (0 or 1) of the second generation's controls, or -1.
int LineOf(int id, int first, int second) { return id == first ? 0 : id == second ? 1 : -1; }

}  // namespace

wxBEGIN_EVENT_TABLE(p5310_AdvancedPanel, wxPanel)
  EVT_BUTTON(p5310_AdvancedPanel::kGetAdId, p5310_AdvancedPanel::OnCommand)
  EVT_BUTTON(p5310_AdvancedPanel::kGetGroundId, p5310_AdvancedPanel::OnCommand)
  EVT_BUTTON(p5310_AdvancedPanel::kSineSetId, p5310_AdvancedPanel::OnCommand)
  EVT_BUTTON(p5310_AdvancedPanel::kGetStateId, p5310_AdvancedPanel::OnCommand)
  EVT_CHECKBOX(wxID_ANY, p5310_AdvancedPanel::OnCommand)
  EVT_COMBOBOX(p5310_AdvancedPanel::kSineChannelId, p5310_AdvancedPanel::OnCommand)
  EVT_DIPSWITCH_TOGGLED(wxID_ANY, p5310_AdvancedPanel::OnCommand)
  EVT_BUTTON(p5310_AdvancedPanel::kGoId, p5310_AdvancedPanel::OnGo)
  EVT_BUTTON(p5310_AdvancedPanel::kInitBiasId, p5310_AdvancedPanel::OnInitBias)
  EVT_TIMER(p5310_AdvancedPanel::kTimerId, p5310_AdvancedPanel::OnTimer)
wxEND_EVENT_TABLE()

p5310_AdvancedPanel::p5310_AdvancedPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), timer_(this, kTimerId) {
  CreateControls();
}

p5310_AdvancedPanel::~p5310_AdvancedPanel() { timer_.Stop(); }

void p5310_AdvancedPanel::CreateControls() {
  auto* grid = new wxFlexGridSizer(2, 4, 8);

  // Top left: the A/D reading above the offsets.
  auto* topLeft = new wxBoxSizer(wxVERTICAL);
  auto* adRow = new wxBoxSizer(wxHORIZONTAL);
  adRow->Add(new wxButton(this, kGetAdId, "Get AD"), 0, wxALL, 1);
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
  groundRow->Add(new wxButton(this, kGetGroundId, "Get Value"), 0, wxALL, 1);
  topRight->Add(groundRow);
  auto* sine = new wxStaticBoxSizer(wxVERTICAL, this, "DAC Sin Output");
  wxWindow* sineArea = sine->GetStaticBox();
  auto* sineGrid = new wxFlexGridSizer(2, 2, 4);
  generator_ = new wxCheckBox(sineArea, kGeneratorId, wxEmptyString);
  wxArrayString channels;
  for (int c = 1; c <= 4; ++c) channels.Add(wxString::Format("Channel %d", c));
  sineChannel_ =
      new wxComboBox(sineArea, kSineChannelId, channels[0], wxDefaultPosition, wxDefaultSize, channels, wxCB_READONLY);
  sineChannel_->SetSelection(0);
  sineEnabled_ = new wxCheckBox(sineArea, kSineEnabledId, wxEmptyString);
  frequency_ = new wxFloatSpinCtrl(sineArea, wxID_ANY, 0.0, 25.0, 0.1, "%0.3f");
  amplitude_ =
      new wxSpinCtrl(sineArea, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 250, 100);
  const std::pair<const char*, wxWindow*> sineRows[] = {{"Enable Generator", generator_},
                                                        {"Channel", sineChannel_},
                                                        {"Enabled", sineEnabled_},
                                                        {"Frequency", frequency_},
                                                        {"Amplitude", amplitude_}};
  for (const auto& [label, control] : sineRows) {
    sineGrid->Add(Text(sineArea, label), 0, wxALIGN_CENTER_VERTICAL);
    sineGrid->Add(control, 0, wxEXPAND);
  }
  sine->Add(sineGrid, 0, wxEXPAND | wxALL, 2);
  sine->Add(new wxButton(sineArea, kSineSetId, "Set"), 0, wxALL, 2);
  topRight->Add(sine, 0, wxEXPAND);
  grid->Add(topRight, 0, wxEXPAND);

  // Bottom left: the TTL lines.
  auto* ttl = new wxStaticBoxSizer(wxVERTICAL, this, "TTL Controls");
  wxWindow* ttlArea = ttl->GetStaticBox();
  ttlGen1_ = CreateFirstGenerationTtl(ttlArea);
  ttlGen2_ = CreateSecondGenerationTtl(ttlArea);
  ttl->Add(ttlGen1_, 0, wxEXPAND | wxALL, 2);
  ttl->Add(ttlGen2_, 0, wxEXPAND | wxALL, 2);
  ttl->Add(new wxButton(ttlArea, kGetStateId, "Get Current State"), 0, wxALL, 2);
  grid->Add(ttl, 0, wxEXPAND);

  // Bottom right: the bias run.
  auto* ramp = new wxStaticBoxSizer(wxVERTICAL, this, "Bias Ramp");
  wxWindow* rampArea = ramp->GetStaticBox();
  auto* rampGrid = new wxFlexGridSizer(2, 2, 4);
  initialBias_ = new wxFloatSpinCtrl(rampArea, wxID_ANY, -2.0, 2.0, 1.0, "%0.3f");
  runningBias_ = new wxFloatSpinCtrl(rampArea, wxID_ANY, -2.0, 2.0, 1.0, "%0.3f");
  runningBias_->SetValue(0.9);
  duration_ = new wxSpinCtrl(rampArea, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                             1000000, 450);
  current_ = Text(rampArea, " - 0 s");
  const std::pair<const char*, wxWindow*> rampRows[] = {{"Initial Bias:", initialBias_},
                                                        {"Running Bias:", runningBias_},
                                                        {"Duration(s)", duration_},
                                                        {"Current (s)", current_}};
  for (const auto& [label, control] : rampRows) {
    rampGrid->Add(Text(rampArea, label), 0, wxALIGN_CENTER_VERTICAL);
    rampGrid->Add(control, 0, wxEXPAND);
  }
  rampGrid->Add(new wxButton(rampArea, kInitBiasId, "Init Bias"), 0, wxALL, 1);
  rampGrid->Add(new wxButton(rampArea, kGoId, "Go"), 0, wxALL, 1);
  ramp->Add(rampGrid, 0, wxEXPAND | wxALL, 2);
  grid->Add(ramp, 0, wxEXPAND);

  SetSizer(grid);
}

wxWindow* p5310_AdvancedPanel::CreateFirstGenerationTtl(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY);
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
  auto* grid = new wxFlexGridSizer(6, 2, 6);
  for (const char* header : {"Line", "Input?", "Event?", "Debounce?", "Rising?", "State"})
    grid->Add(Text(panel, header));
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
  device_ = device;
  offsets_->SetDevice(device);
  if (!device_) return;
  offsets_->ReadStored();
  offsets_->RefreshLabels();
  device_->GetFirmwareVersion(&firmwareMajor_, &firmwareMinor_, &firmwareBuild_);
  secondGeneration_ = firmwareMajor_ >= 1 && firmwareMinor_ >= 2;
  ttlGen2_->Show(secondGeneration_);
  ttlGen1_->Show(!secondGeneration_);
  Layout();
  ForceRelayout(this);
  bool on = false;
  if (device_->GetGroundControl(&on) == kPodOk) SetQuietly(ground_, on);
  RefreshIOState();
}

void p5310_AdvancedPanel::SetQuietly(wxDipSwitch* control, bool value) {
  quiet_ = true;
  control->SetValue(value);
  quiet_ = false;
}

void p5310_AdvancedPanel::SetQuietly(wxCheckBox* control, bool value) {
  quiet_ = true;
  control->SetValue(value);
  quiet_ = false;
}

void p5310_AdvancedPanel::RefreshIOState() {
  if (!device_) return;
  if (secondGeneration_)
    RefreshSecondGeneration();
  else
    RefreshFirstGeneration();
}

void p5310_AdvancedPanel::RefreshFirstGeneration() {
  uint8_t level = 0;
  if (device_->Query("GetTTLOut", &level) == kPodOk) SetQuietly(ttlOut_, level == 1);
  if (device_->Query("GetTTLIn", &level) == kPodOk) ttlIn_->SetOn(level == 1);
}

void p5310_AdvancedPanel::ShowLineMode(int line, bool input) {
  Line& l = lines_[line];
  l.led->Show(input);
  l.state->Show(!input);
  l.event->Enable(input);
  ttlGen2_->Layout();
}

void p5310_AdvancedPanel::RefreshSecondGeneration() {
  uint8_t status = 0;
  if (device_->Query("GetIOStatus", &status) != kPodOk) return;
  for (int l = 0; l < 2; ++l) {
    const bool input = (status & kOutputBit[l]) == 0;
    SetQuietly(lines_[l].input, input);
    ShowLineMode(l, input);
    SetQuietly(lines_[l].event, (status & kEventsBit[l]) != 0);
    uint8_t delay = 0, rising = 0;
    if (device_->Query(kGetLineDebounce[l], &delay, &rising) == kPodOk) {
      SetQuietly(lines_[l].debounce, delay != 0);
      SetQuietly(lines_[l].rising, rising != 0);
    }
  }
  SetQuietly(ioEvents_, (status & (kEventsBit[0] | kEventsBit[1])) != 0);
  for (int l = 0; l < 2; ++l) {
    uint8_t level = 0;
    if (device_->Query(kGetLine[l], &level) != kPodOk) return;
    SetQuietly(lines_[l].state, level == 1);
    lines_[l].led->SetOn(level == 1);
  }
}

bool p5310_AdvancedPanel::SendLine(int line, uint8_t value) { return device_->Query(kSetLine[line], &value) == kPodOk; }

void p5310_AdvancedPanel::SendDebounce(int line) {
  const uint8_t delay = lines_[line].debounce->IsChecked() ? kDebounceDelay : 0;
  const uint8_t rising = Checked(lines_[line].rising);
  if (!device_->SendCommand(kLineDebounce[line], &delay, &rising)) p5310_rows::ShowRefused("debounce setting");
}

// ---- handlers

void p5310_AdvancedPanel::OnCommand(wxCommandEvent& event) {
  if (!device_ || quiet_) return;
  const int id = event.GetId();
  auto refuse = [](wxCheckBox* box, const wxString& setting) {
    box->SetValue(!box->IsChecked());
    p5310_rows::ShowRefused(setting);
  };
  switch (id) {
    case kGetAdId: {
      uint16_t reading = 0;
      if (device_->Query("GetADC", &reading) == kPodOk) adValue_->SetLabel(wxString::Format("%d", reading));
      return;
    }
    case kGetGroundId: {
      bool on = false;
      if (device_->GetGroundControl(&on) == kPodOk) SetQuietly(ground_, on);
      return;
    }
    case kGroundId: {
      const uint8_t on = Checked(ground_);
      if (device_->Query("SetGroundControl", &on) != kPodOk) refuse(ground_, "ground control");
      return;
    }
    case kGeneratorId: {
      const uint8_t on = Checked(generator_);
      if (device_->Query("CycleEnable", &on) != kPodOk) refuse(generator_, "generator switch");
      return;
    }
    case kSineChannelId: ReadSineGenerator(); return;
    case kSineEnabledId:
      if (device_->EnableDAC_AC(static_cast<uint8_t>(std::max(sineChannel_->GetSelection(), 0)),
                                sineEnabled_->IsChecked()) != kPodOk)
        refuse(sineEnabled_, "sine output switch");
      return;
    case kSineSetId: {
      const uint8_t channel = static_cast<uint8_t>(std::max(sineChannel_->GetSelection(), 0));
      const auto tenths = static_cast<uint8_t>(std::clamp(std::lround(frequency_->GetValue() * 10.0), 0L, 250L));
      const auto amplitude = static_cast<uint8_t>(std::clamp(amplitude_->GetValue(), 0, 250));
      uint8_t replyFrequency = 0, replyAmplitude = 0;
      if (device_->Query("SetDAC_AC", &channel, &tenths, &amplitude, &replyFrequency, &replyAmplitude) != kPodOk)
        p5310_rows::ShowRefused("sine generator's settings");
      return;
    }
    case kIoEventsId: {
      const uint8_t on = Checked(ioEvents_);
      if (!device_->SendCommand("EnableTTLEvents", &on)) refuse(ioEvents_, "IO events switch");
      return;
    }
    case kTtlOutId: {
      const bool on = ttlOut_->GetValue();
      const uint8_t level = on ? 1 : 0;
      if (device_->Query("SetTTLOut", &level) != kPodOk) {
        SetQuietly(ttlOut_, !on);
        p5310_rows::ShowRefused("TTL output");
      }
      return;
    }
    case kGetStateId: RefreshIOState(); return;
    default: break;
  }
  if (int l = LineOf(id, kTtl1InputId, kTtl2InputId); l >= 0) {
    const bool input = lines_[l].input->IsChecked();
    lines_[l].event->Enable(input);
    if (!SendLine(l, input ? kInputMode : (lines_[l].state->GetValue() ? 1 : 0))) {
      lines_[l].input->SetValue(!input);
      lines_[l].event->Enable(!input);
      p5310_rows::ShowRefused(wxString::Format("mode of TTL %d", l + 1));
      return;
    }
    RefreshIOState();
  } else if (int e = LineOf(id, kTtl1EventId, kTtl2EventId); e >= 0) {
    const uint8_t on = Checked(lines_[e].event);
    if (!device_->SendCommand(kLineEvents[e], &on)) refuse(lines_[e].event, "events switch");
  } else if (int d = LineOf(id, kTtl1DebounceId, kTtl2DebounceId); d >= 0) {
    SendDebounce(d);
  } else if (int r = LineOf(id, kTtl1RisingId, kTtl2RisingId); r >= 0) {
    SendDebounce(r);
  } else if (int s = LineOf(id, kTtl1SwitchId, kTtl2SwitchId); s >= 0) {
    if (lines_[s].input->IsChecked()) return;
    const bool on = lines_[s].state->GetValue();
    if (!SendLine(s, on ? 1 : 0)) {
      SetQuietly(lines_[s].state, !on);
      p5310_rows::ShowRefused(wxString::Format("level of TTL %d", s + 1));
      return;
    }
    lines_[s].led->SetOn(on);
  }
}

void p5310_AdvancedPanel::ReadSineGenerator() {
  const uint8_t channel = static_cast<uint8_t>(std::max(sineChannel_->GetSelection(), 0));
  uint8_t tenths = 0, amplitude = 0;
  if (device_->Query("GetDAC_AC", &channel, &tenths, &amplitude) != kPodOk) return;
  frequency_->SetValue(tenths / 10.0);
  amplitude_->SetValue(amplitude);
  bool enabled = false;
  if (device_->GetEnableDAC_AC(channel, &enabled) == kPodOk) sineEnabled_->SetValue(enabled);
}

// ---- bias run

void p5310_AdvancedPanel::SetAllBiases(double volts) {
  const uint16_t code = bias_dac::CodeOfVolts(volts);
  wxString refused;
  for (uint8_t c = 0; c < p5310::kChannels; ++c)
    if (device_->SetDAC_CH(c, code) != kPodOk) refused += wxString::Format("%s%d", refused.empty() ? "" : ", ", c + 1);
  if (!refused.empty()) p5310_rows::ShowRefused("bias of channel " + refused);
}

void p5310_AdvancedPanel::OnGo(wxCommandEvent&) {
  if (!device_) return;
  elapsed_ = 0;
  SetAllBiases(runningBias_->GetValue());
  timer_.Start(1000);
}

void p5310_AdvancedPanel::OnInitBias(wxCommandEvent&) {
  if (device_) SetAllBiases(0.0);
}

void p5310_AdvancedPanel::OnTimer(wxTimerEvent&) { Tick(); }

void p5310_AdvancedPanel::Tick() {
  ++elapsed_;
  if (elapsed_ <= static_cast<uint32_t>(duration_->GetValue())) {
    current_->SetLabel(wxString::Format("%d s", static_cast<int>(elapsed_)));
    return;
  }
  timer_.Stop();
  if (device_) SetAllBiases(initialBias_->GetValue());
  current_->SetLabel(wxString::Format("%d s", 0));
}
