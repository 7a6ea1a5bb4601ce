#include "units/gui/Tamsel_1740_SettingsPanel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/pod/PodEvent.h"
#include "core/streams/AnalogDataStream.h"
#include "core/util/Utf8String.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "units/Tamsel1740.h"

namespace {

constexpr double kLowpassMin = 10.4;
constexpr double kLowpassMax = 655.35;
const char* const kDefaultNames[] = {"EEG1", "EEG2", "EMG"};

wxStaticText* Label(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxComboBox* GainBox(wxWindow* parent, int id) {
  wxArrayString steps;
  for (double step : Tamsel1740::kGainSteps) steps.Add(wxString::Format("%d", static_cast<int>(step)));
  return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, steps, wxCB_READONLY,
                        wxDefaultValidator, "comboBox");
}

wxFloatSpinCtrl* LowpassSpin(wxWindow* parent, int id, double value) {
  auto* spin = new wxFloatSpinCtrl(parent, id, kLowpassMin, kLowpassMax, 1.0, "%0.3f", "FloatSpinButton");
  spin->SetValue(value);
  return spin;
}

// The unit reports hundredths of a hertz; the panel shows whole hertz, rounded up.
double LowpassShown(uint16_t hundredths) { return std::ceil(hundredths / 100.0); }

// What the unit is sent for a corner in hertz: hundredths, rounded to nearest.
uint16_t LowpassSent(double hertz) { return static_cast<uint16_t>(std::clamp(std::lround(hertz * 100.0), 0L, 65535L)); }

void SelectGainCode(wxComboBox* box, uint8_t code) {
  box->SetSelection(code < Tamsel1740::kGainSteps.size() ? static_cast<int>(code) : wxNOT_FOUND);
}

}  // namespace

wxBEGIN_EVENT_TABLE(Tamsel_1740_SettingsPanel, PodControlPanel)
  EVT_FLOATSPIN_UPDATED(Tamsel_1740_SettingsPanel::kPreampGainId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_FLOATSPIN_UPDATED(Tamsel_1740_SettingsPanel::kEegLowpassId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_FLOATSPIN_UPDATED(Tamsel_1740_SettingsPanel::kEmgLowpassId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_COMBOBOX(Tamsel_1740_SettingsPanel::kEegGainId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_COMBOBOX(Tamsel_1740_SettingsPanel::kEmgGainId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_COMBOBOX(Tamsel_1740_SettingsPanel::kSampleRateId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_TEXT(Tamsel_1740_SettingsPanel::kFirstNameId, Tamsel_1740_SettingsPanel::OnChannelName)
  EVT_TEXT(Tamsel_1740_SettingsPanel::kFirstNameId + 1, Tamsel_1740_SettingsPanel::OnChannelName)
  EVT_TEXT(Tamsel_1740_SettingsPanel::kFirstNameId + 2, Tamsel_1740_SettingsPanel::OnChannelName)
  EVT_CHECKBOX(Tamsel_1740_SettingsPanel::kTtlRiseId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_CHECKBOX(Tamsel_1740_SettingsPanel::kTtlFallId, Tamsel_1740_SettingsPanel::OnCommand)
  EVT_CHECKBOX(Tamsel_1740_SettingsPanel::kTtlOutId, Tamsel_1740_SettingsPanel::OnCommand)
wxEND_EVENT_TABLE()

Tamsel_1740_SettingsPanel::Tamsel_1740_SettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                     const wxSize& size, long style, const wxString& name)
    : PodControlPanel(parent, id, pos, size, style, name) {
  CreateControls();
  sampleRate_->Enable();
  SetDevice(nullptr);
}

Tamsel_1740_SettingsPanel::~Tamsel_1740_SettingsPanel() { SetDevice(nullptr); }

void Tamsel_1740_SettingsPanel::CreateControls() {
  wxArrayString rates;
  for (int rate : Tamsel1740::kSampleRates) rates.Add(wxString::Format("%d", rate));
  sampleRate_ = new wxComboBox(this, kSampleRateId, wxEmptyString, wxDefaultPosition, wxDefaultSize, rates, 0,
                               wxDefaultValidator, "comboBox");
  preampGain_ = new wxFloatSpinCtrl(this, kPreampGainId, -DBL_MAX, DBL_MAX, 1.0, "%0.3f", "FloatSpinButton");
  preampGain_->SetValue(Tamsel1740::kDefaultPreampGain);
  eegGain_ = GainBox(this, kEegGainId);
  eegLowpass_ = LowpassSpin(this, kEegLowpassId, 40.0);
  emgGain_ = GainBox(this, kEmgGainId);
  emgLowpass_ = LowpassSpin(this, kEmgLowpassId, 100.0);
  for (int i = 0; i < 3; ++i)
    names_[i] = new wxTextCtrl(this, kFirstNameId + i, kDefaultNames[i], wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "text");
  auto check = [this](int id) {
    return new wxCheckBox(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  };
  ttlRise_ = check(kTtlRiseId);
  ttlFall_ = check(kTtlFallId);
  ttlOut_ = check(kTtlOutId);
  firmware_ = Label(this, "?.?.?");

  auto* grid = new wxFlexGridSizer(3, 0, 0);
  const int framed = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;
  auto row = [&](wxWindow* a, wxWindow* b, wxWindow* c, int flags, int border) {
    for (wxWindow* cell : {a, b, c}) {
      if (cell)
        grid->Add(cell, 0, flags, border);
      else
        grid->AddStretchSpacer();
    }
  };
  row(Label(this, "Firmware Version:"), firmware_, nullptr, framed, 1);
  row(Label(this, "Channel 1"), Label(this, "Channel 2"), Label(this, "Channel 3"), 0, 0);
  row(names_[0], names_[1], names_[2], 0, 0);
  row(Label(this, "Sample Rate (Hz)"), sampleRate_, nullptr, framed, 1);
  row(Label(this, "Preamp Gain"), preampGain_, nullptr, framed, 1);
  row(Label(this, "Enable TTL Rise Event"), ttlRise_, nullptr, 0, 0);
  row(Label(this, "Enable TTL Fall Event"), ttlFall_, nullptr, 0, 0);
  row(Label(this, "TTL Out"), ttlOut_, nullptr, 0, 0);
  row(Label(this, "Channel"), Label(this, "Gain"), Label(this, "Filter"), framed, 1);
  row(Label(this, "EEG (1, 2)"), eegGain_, eegLowpass_, framed, 1);
  row(Label(this, "EMG"), emgGain_, emgLowpass_, framed, 3);
  SetSizer(grid);
}

void Tamsel_1740_SettingsPanel::SetDevice(Tamsel1740* unit) {
  unit_ = unit;
  Enable(unit_ != nullptr);
  if (!unit_) {
    firmware_->SetLabel("?.?.?");
    return;
  }
  ReadStatus();
  // The gain the unit was last scaled with, so that attaching does not rescale it.
  preampGain_->SetValue(unit_->GetPreampGain());
  ApplySettings();
  for (int i = 0; i < 3; ++i) names_[i]->ChangeValue(jex::utf8::ToWx(unit_->GetStreamName(i)));
  uint8_t events = 0;
  unit_->GetEnabledTTLEvents(&events);
  ttlRise_->SetValue(events & 1);
  ttlFall_->SetValue(events & 2);
  bool out = false;
  unit_->GetTTLOut(&out);
  ttlOut_->SetValue(out);
}

void Tamsel_1740_SettingsPanel::ShowSettingsOf(const Tamsel1740& unit) {
  const Tamsel1740::Configuration kept = unit.GetKeptConfiguration();
  eegLowpass_->SetValue(LowpassShown(kept.eegFilter));
  SelectGainCode(eegGain_, kept.eegGain);
  emgLowpass_->SetValue(LowpassShown(kept.emgFilter));
  SelectGainCode(emgGain_, kept.emgGain);
  sampleRate_->ChangeValue(wxString::Format("%d", kept.dataRate));
  preampGain_->SetValue(unit.GetPreampGain());
  for (int i = 0; i < 3; ++i) names_[i]->ChangeValue(unit.GetStreamName(i));
  ttlOut_->SetValue(unit.GetKeptTTLOut());
}

bool Tamsel_1740_SettingsPanel::ReadStatus() {
  uint16_t eegLowpass = 0, emgLowpass = 0, rate = 0, build = 0;
  uint8_t eegCode = 0, emgCode = 0, major = 0, minor = 0;
  if (unit_->GetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &eegLowpass, &eegCode, &emgLowpass,
                       &emgCode, &rate, nullptr, &major, &minor, &build) != kPodOk)
    return false;
  firmware_->SetLabel(wxString::Format("%d.%d.%d", major, minor, build));
  eegLowpass_->SetValue(LowpassShown(eegLowpass));
  SelectGainCode(eegGain_, eegCode);
  emgLowpass_->SetValue(LowpassShown(emgLowpass));
  SelectGainCode(emgGain_, emgCode);
  sampleRate_->ChangeValue(wxString::Format("%d", rate));
  return true;
}

bool Tamsel_1740_SettingsPanel::ApplySettings(wxString* error) {
  auto refuse = [error](const wxString& why) {
    if (error) *error = why;
    return false;
  };
  if (!unit_) return refuse("No acquisition unit is attached.");
  const int eegCode = eegGain_->GetSelection();
  const int emgCode = emgGain_->GetSelection();
  if (eegCode < 0 || eegCode >= static_cast<int>(Tamsel1740::kGainSteps.size()) || emgCode < 0 ||
      emgCode >= static_cast<int>(Tamsel1740::kGainSteps.size()))
    return refuse("Choose the EEG and EMG gain.");
  long rate = 0;
  const bool listed = sampleRate_->GetValue().Strip(wxString::both).ToLong(&rate) && Tamsel1740::IsSampleRate(rate);
  if (!listed) return refuse("The sample rate must be one of " + Tamsel1740::SampleRateList() + " Hz.");
  const double preamp = preampGain_->GetValue();
  if (!(preamp > 0.0) || !std::isfinite(preamp)) return refuse("The preamplifier gain must be above 0.");
  const float preampGain = static_cast<float>(preamp);

  if (unit_->SetConfig(LowpassSent(eegLowpass_->GetValue()), static_cast<uint8_t>(eegCode),
                       LowpassSent(emgLowpass_->GetValue()), static_cast<uint8_t>(emgCode),
                       static_cast<uint16_t>(rate)) != kPodOk)
    return refuse("The acquisition unit did not take the settings.");

  // The unit has given its streams the new rate; their scaling is the panel's.
  for (int c = 0; c < Tamsel1740::kChannels; ++c) {
    const int code = c == 2 ? emgCode : eegCode;
    unit_->GetChannelStream(c)->SetGain(Tamsel1740::kGainSteps[static_cast<size_t>(code)] * preampGain * kBoardGain);
  }
  unit_->SetPreampGain(preampGain);
  return true;
}

void Tamsel_1740_SettingsPanel::UpdateFromDevice() {
  if (!unit_) {
    firmware_->SetLabel("?.?.?");
    return;
  }
  unit_->SetStreaming(false);
  ReadStatus();
}

void Tamsel_1740_SettingsPanel::SetState(int state) {
  state_ = state;
  sampleRate_->Enable(state != 3);
}

void Tamsel_1740_SettingsPanel::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kSampleRateId:
    case kEegGainId:
    case kEegLowpassId:
    case kEmgGainId:
    case kEmgLowpassId: {
      wxString error;
      if (unit_ && !ApplySettings(&error)) jex::modal::MessageBox(error, "Message", wxOK | wxCENTRE, this);
      break;
    }
    case kTtlRiseId:
    case kTtlFallId:
      if (unit_)
        unit_->EnableTTLEvents(static_cast<uint8_t>((ttlRise_->GetValue() ? 1 : 0) | (ttlFall_->GetValue() ? 2 : 0)));
      break;
    case kTtlOutId:
      if (unit_) unit_->SetTTLOut(ttlOut_->GetValue());
      break;
    default:  // the preamplifier gain takes effect at the next apply
      break;
  }
}

void Tamsel_1740_SettingsPanel::OnChannelName(wxCommandEvent& event) {
  const int channel = event.GetId() - kFirstNameId;
  if (unit_ && channel >= 0 && channel < 3) unit_->SetStreamName(channel, jex::utf8::FromWx(names_[channel]->GetValue()));
}
