/*
 * Shows and edits an acquisition unit's settings: the three channel names, sample rate,
 * preamplifier gain, TTL event and output boxes, and each channel group's gain and low-pass
 * corner. Attaching a unit cancels earlier procedures, then reads the unit on the panel's worker;
 * the reading fills the controls and the shown settings are sent back. Changing the rate, a gain
 * or a corner validates all of it in GetSettings and sends it as one procedure, while each TTL box
 * sends its own command, numbered by turns so that only the newest outcome of its kind can roll
 * the box back. When the unit answers again after a silence, ReadBackTtl quietly rereads the TTL
 * state.
 */
#include "units/gui/Tamsel_1740_SettingsPanel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>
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

// Corner limits in hertz; 655.35 Hz is 65535 hundredths, the largest value LowpassSent can give.
constexpr double kLowpassMin = 10.4;
constexpr double kLowpassMax = 655.35;
// Names shown before a unit is attached; SetDevice replaces them with the unit's stream names.
const char* const kDefaultNames[] = {"EEG1", "EEG2", "EMG"};

wxStaticText* Label(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

// Item i is labelled with kGainSteps[i] cut to an integer, so the selected index is the gain code
// that GetSettings sends.
wxComboBox* GainBox(wxWindow* parent, int id) {
  wxArrayString steps;
  for (double step : Tamsel1740::kGainSteps) steps.Add(wxString::Format("%d", static_cast<int>(step)));
  return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, steps, wxCB_READONLY,
                        wxDefaultValidator, "comboBox");
}

// The spin's own range keeps the corner within kLowpassMin..kLowpassMax.
wxFloatSpinCtrl* LowpassSpin(wxWindow* parent, int id, double value) {
  auto* spin = new wxFloatSpinCtrl(parent, id, kLowpassMin, kLowpassMax, 1.0, "%0.3f", "FloatSpinButton");
  spin->SetValue(value);
  return spin;
}

// The unit reports hundredths of a hertz; the panel shows whole hertz, rounded up.
double LowpassShown(uint16_t hundredths) { return std::ceil(hundredths / 100.0); }

// What the unit is sent for a corner in hertz: hundredths, rounded to nearest.
uint16_t LowpassSent(double hertz) { return static_cast<uint16_t>(std::clamp(std::lround(hertz * 100.0), 0L, 65535L)); }

wxString OnOff(bool on) { return on ? "on" : "off"; }

// A code the unit reports outside kGainSteps clears the selection (wxNOT_FOUND), so GetSettings
// refuses to send until a gain is chosen again.
void SelectGainCode(wxComboBox* box, uint8_t code) {
  box->SetSelection(code < Tamsel1740::kGainSteps.size() ? static_cast<int>(code) : wxNOT_FOUND);
}

}  // namespace

Tamsel_1740_SettingsPanel::Tamsel_1740_SettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                     const wxSize& size, long style, const wxString& name)
    : PodControlPanel(parent, id, pos, size, style, name) {
  // The controls must exist before BindControls attaches handlers to them and before SetDevice
  // writes to them.
  CreateControls();
  BindControls();
  sampleRate_->Enable();
  // Starts detached: the whole panel is disabled and the firmware shows "?.?.?".
  SetDevice(nullptr);
}

// Cancels the panel's procedures and stops watching the unit before the panel's members go.
Tamsel_1740_SettingsPanel::~Tamsel_1740_SettingsPanel() { SetDevice(nullptr); }

void Tamsel_1740_SettingsPanel::CreateControls() {
  // Made in the order they read (Tab follows it): the names, the rate, the
  // preamplifier gain, the TTL boxes, then each channel's gain and filter.
  for (int i = 0; i < 3; ++i)
    names_[i] = new wxTextCtrl(this, kFirstNameId + i, kDefaultNames[i], wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "text");
  wxArrayString rates;
  for (int rate : Tamsel1740::kSampleRates) rates.Add(wxString::Format("%d", rate));
  sampleRate_ = new wxComboBox(this, kSampleRateId, wxEmptyString, wxDefaultPosition, wxDefaultSize, rates, 0,
                               wxDefaultValidator, "comboBox");
  // Any value can be typed here; GetSettings rejects a gain that is not above 0 or not finite.
  preampGain_ = new wxFloatSpinCtrl(this, kPreampGainId, -DBL_MAX, DBL_MAX, 1.0, "%0.3f", "FloatSpinButton");
  preampGain_->SetValue(Tamsel1740::kDefaultPreampGain);
  auto check = [this](int id) {
    return new wxCheckBox(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  };
  ttlRise_ = check(kTtlRiseId);
  ttlFall_ = check(kTtlFallId);
  ttlOut_ = check(kTtlOutId);
  eegGain_ = GainBox(this, kEegGainId);
  eegLowpass_ = LowpassSpin(this, kEegLowpassId, 40.0);
  emgGain_ = GainBox(this, kEmgGainId);
  emgLowpass_ = LowpassSpin(this, kEmgLowpassId, 100.0);
  firmware_ = Label(this, "?.?.?");

  auto* grid = new wxFlexGridSizer(3, 0, 0);
  const int framed = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;
  // A null cell becomes a stretch spacer, so every row fills all three columns of the grid.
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
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  column->Add(grid, 0);
  SetSizer(column);
  // What a reading overwrites; the rate box follows the panel's state.
  for (wxWindow* window : std::initializer_list<wxWindow*>{preampGain_, eegGain_, eegLowpass_, emgGain_, emgLowpass_,
                                                           ttlRise_, ttlFall_, ttlOut_})
    procedures_.AddRacingWindow(window);
}

void Tamsel_1740_SettingsPanel::BindControls() {
  using jex::widgets::BindFrom;
  // The preamplifier gain takes effect at the next apply: it sends nothing.
  const auto apply = [this](wxCommandEvent&) { ApplyShown(); };
  // Each of these sends the whole shown configuration, not only the control that changed.
  for (wxWindow* box : {sampleRate_, eegGain_, emgGain_}) BindFrom(this, wxEVT_COMBOBOX, box, apply);
  for (wxWindow* spin : {eegLowpass_, emgLowpass_}) BindFrom(this, wxEVT_COMMAND_FLOATSPIN_UPDATED, spin, apply);
  for (int channel = 0; channel < 3; ++channel)
    BindFrom(this, wxEVT_TEXT, names_[channel], [this, channel](wxCommandEvent&) { StoreChannelName(channel); });
  for (wxWindow* box : {ttlRise_, ttlFall_})
    BindFrom(this, wxEVT_CHECKBOX, box, [this](wxCommandEvent&) { SendTtlEvents(); });
  BindFrom(this, wxEVT_CHECKBOX, ttlOut_, [this](wxCommandEvent&) { SendTtlOut(); });
}

// Cancelling first means no procedure started for the previous unit delivers its result to the new
// one.
void Tamsel_1740_SettingsPanel::SetDevice(Tamsel1740* unit) {
  procedures_.Cancel();
  readBackNote_.Forget();
  unit_ = unit;
  answersAgain_.Watch(unit_);
  Enable(unit_ != nullptr);
  if (!unit_) {
    firmware_->SetLabel("?.?.?");
    return;
  }
  // The gain the unit was last scaled with, so that attaching does not rescale it.
  preampGain_->SetValue(unit_->GetPreampGain());
  // ChangeValue sends no wxEVT_TEXT, so this does not loop back through StoreChannelName.
  for (int i = 0; i < 3; ++i) names_[i]->ChangeValue(jex::utf8::ToWx(unit_->GetStreamName(i)));
  // Reads the TTL state as well, then sends the shown settings once the reading has filled the
  // controls.
  Read(false, true, true);
}

// Fills the controls from the unit's kept configuration without running a procedure or asking the
// unit.
void Tamsel_1740_SettingsPanel::ShowSettingsOf(const Tamsel1740& unit) {
  const Tamsel1740::Configuration kept = unit.GetKeptConfiguration();
  eegLowpass_->SetValue(LowpassShown(kept.eegFilter));
  SelectGainCode(eegGain_, kept.eegGain);
  emgLowpass_->SetValue(LowpassShown(kept.emgFilter));
  SelectGainCode(emgGain_, kept.emgGain);
  sampleRate_->ChangeValue(wxString::Format("%d", kept.dataRate));
  preampGain_->SetValue(unit.GetPreampGain());
  for (int i = 0; i < 3; ++i) names_[i]->ChangeValue(jex::utf8::ToWx(unit.GetStreamName(i)));
  ttlOut_->SetValue(unit.GetKeptTTLOut());
  const std::optional<Tamsel1740::FirmwareVersion> firmware = unit.GetKeptFirmwareVersion();
  firmware_->SetLabel(firmware ? wxString::Format("%d.%d.%d", firmware->major, firmware->minor, firmware->build)
                               : wxString("?.?.?"));
}

void Tamsel_1740_SettingsPanel::Read(bool stopStreaming, bool ttl, bool apply) {
  // The unit is captured now; the worker uses this pointer even if another unit is attached before
  // the procedure runs.
  Tamsel1740* attached = unit_;
  procedures_.Run<TamselReading>(
      "Reading the 5730",
      [attached, stopStreaming, ttl](const PanelProcedures::Context&) {
        return ReadTamsel(*attached, stopStreaming, ttl);
      },
      [this, apply](const TamselReading& reading) {
        ShowReading(reading);
        // With no done callback, a failed send is not reported in a box here.
        if (apply) ApplySettings(nullptr);
      },
      true);
}

// Each part of the reading is shown only if it came; a missing part leaves its controls as they
// were.
void Tamsel_1740_SettingsPanel::ShowReading(const TamselReading& reading) {
  if (reading.status) {
    const TamselReading::Status& status = *reading.status;
    firmware_->SetLabel(wxString::Format("%d.%d.%d", status.major, status.minor, status.build));
    eegLowpass_->SetValue(LowpassShown(status.eegLowpass));
    SelectGainCode(eegGain_, status.eegGain);
    emgLowpass_->SetValue(LowpassShown(status.emgLowpass));
    SelectGainCode(emgGain_, status.emgGain);
    sampleRate_->ChangeValue(wxString::Format("%d", status.rate));
  }
  if (reading.ttlEvents) {
    // Bit 1 is rise and bit 2 is fall; for a reading of 0x07, both boxes are checked and 3 is
    // held.
    ttlRise_->SetValue(*reading.ttlEvents & 1);
    ttlFall_->SetValue(*reading.ttlEvents & 2);
    // What the unit holds, so that a later refused TTL command can set the boxes back to it.
    heldTtlEvents_ = *reading.ttlEvents & 3;
  }
  if (reading.ttlOut) {
    ttlOut_->SetValue(*reading.ttlOut);
    heldTtlOut_ = *reading.ttlOut;
  }
}

// Nothing is written to settings until every check has passed; settings must not be null, and
// error may be.
bool Tamsel_1740_SettingsPanel::GetSettings(TamselSettings* settings, wxString* error) const {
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
  // Surrounding spaces are stripped, so " 1000 " parses, but the rate must still be one the unit
  // lists.
  const bool listed = sampleRate_->GetValue().Strip(wxString::both).ToLong(&rate) && Tamsel1740::IsSampleRate(rate);
  if (!listed) return refuse("The sample rate must be one of " + Tamsel1740::SampleRateList() + " Hz.");
  const double preamp = preampGain_->GetValue();
  // The !(> 0) form also rejects NaN, which a plain <= 0 test would let through.
  if (!(preamp > 0.0) || !std::isfinite(preamp)) return refuse("The preamplifier gain must be above 0.");
  settings->eegLowpass = LowpassSent(eegLowpass_->GetValue());
  settings->eegGain = static_cast<uint8_t>(eegCode);
  settings->emgLowpass = LowpassSent(emgLowpass_->GetValue());
  settings->emgGain = static_cast<uint8_t>(emgCode);
  settings->rate = static_cast<uint16_t>(rate);
  settings->preampGain = static_cast<float>(preamp);
  settings->boardGain = kBoardGain;
  return true;
}

// Returns false at once, with error set, when the shown values fail validation; true only means
// the send was posted, and done hears its outcome later.
bool Tamsel_1740_SettingsPanel::ApplySettings(std::function<void(bool applied, const wxString& error)> done,
                                              wxString* error) {
  TamselSettings settings;
  if (!GetSettings(&settings, error)) return false;
  Tamsel1740* attached = unit_;
  procedures_.Run<PodResult>(
      "Sending the settings",
      [attached, settings](const PanelProcedures::Context&) { return ApplyTamselSettings(*attached, settings); },
      [done](const PodResult& result) {
        if (!done) return;
        wxString problem;
        // A missing answer is reported apart from a refusal, because the unit may still have taken
        // the settings.
        if (PodResultIsNoAnswer(result))
          problem = "The 5730 is not answering: it did not take the settings.";
        else if (result != kPodOk)
          problem = "The acquisition unit did not take the settings.";
        done(result == kPodOk, problem);
      });
  return true;
}

void Tamsel_1740_SettingsPanel::UpdateFromDevice() {
  if (!unit_) {
    firmware_->SetLabel("?.?.?");
    return;
  }
  // Passes stopStreaming as true and skips both the TTL reading and the apply afterwards.
  Read(true, false, false);
}

void Tamsel_1740_SettingsPanel::SetState(int state) {
  state_ = state;
  // The rate box is disabled only in state 3; every other state enables it.
  sampleRate_->Enable(state != 3);
}

void Tamsel_1740_SettingsPanel::ApplyShown() {
  if (!unit_) return;
  // The same callback reports a validation failure at once and a failed outcome later.
  const auto tell = [this](bool applied, const wxString& error) {
    if (!applied) jex::modal::MessageBox(error, "Message", wxOK | wxCENTRE, this);
  };
  wxString error;
  if (!ApplySettings(tell, &error)) tell(false, error);
}

void Tamsel_1740_SettingsPanel::SendTtlEvents() {
  if (!unit_) return;
  // For example, rise checked and fall unchecked gives mask 1.
  const auto mask = static_cast<uint8_t>((ttlRise_->GetValue() ? 1 : 0) | (ttlFall_->GetValue() ? 2 : 0));
  // Each press gets a new turn, so an answer can tell whether a newer TTL events command has been
  // posted since.
  const uint64_t turn = ttlEventsTurns_.Next();
  procedures_.RunOn<Tamsel1740>(
      unit_, "Setting the TTL events", [mask](Tamsel1740& unit) { return unit.EnableTTLEvents(mask); },
      [this, mask, turn](PodResult result) { TtlEventsAnswered(mask, turn, result); });
}

void Tamsel_1740_SettingsPanel::TtlEventsAnswered(uint8_t mask, uint64_t turn, PodResult result) {
  // A command that was taken records its mask as held, even if a newer command is still on its
  // way.
  if (result == kPodOk) {
    heldTtlEvents_ = mask;
    return;
  }
  // An older failure is ignored: the newest command's own outcome decides what the boxes show.
  if (!ttlEventsTurns_.IsLast(turn)) return;
  const bool rise = heldTtlEvents_ & 1, fall = heldTtlEvents_ & 2;
  ttlRise_->SetValue(rise);
  ttlFall_->SetValue(fall);
  procedures_.Note("The 5730 did not take the TTL events: it keeps rise " + OnOff(rise) + ", fall " + OnOff(fall) +
                   ".");
}

void Tamsel_1740_SettingsPanel::SendTtlOut() {
  if (!unit_) return;
  const bool on = ttlOut_->GetValue();
  const uint64_t turn = ttlOutTurns_.Next();
  procedures_.RunOn<Tamsel1740>(
      unit_, "Setting the TTL output", [on](Tamsel1740& unit) { return unit.SetTTLOut(on); },
      [this, on, turn](PodResult result) { TtlOutAnswered(on, turn, result); });
}

void Tamsel_1740_SettingsPanel::TtlOutAnswered(bool on, uint64_t turn, PodResult result) {
  if (result == kPodOk) {
    heldTtlOut_ = on;
    return;
  }
  // Only the latest output command's failure resets the box and writes a note.
  if (!ttlOutTurns_.IsLast(turn)) return;
  ttlOut_->SetValue(heldTtlOut_);
  procedures_.Note("The 5730 did not take the TTL output: it stays " + OnOff(heldTtlOut_) + ".");
}

void Tamsel_1740_SettingsPanel::ReadBackTtl() {
  // At most one quiet read-back waits at a time.
  if (!unit_ || procedures_.IsQuietlyPending()) return;
  Tamsel1740* attached = unit_;
  // A box changed after this was asked is decided by its own command, and
  // says what it says of its outcome.
  const uint64_t eventsTurn = ttlEventsTurns_.Last(), outTurn = ttlOutTurns_.Last();
  // The posted count lets the note keep quiet when a command was posted after this read-back was
  // asked for.
  const uint64_t posted = procedures_.Posted();
  procedures_.RunQuietly<TamselReading>(
      "Reading back the TTL settings",
      [this, attached](const PanelProcedures::Context&) {
        // Runs on the worker and marks the unit as heard before reading.
        answersAgain_.Seen();
        TamselReading reading = ReadTamselTtl(*attached);
        // Cut short: read again once the unit is heard again.
        if (!reading.ttlEvents || !reading.ttlOut) answersAgain_.NotReadBack();
        return reading;
      },
      [this, eventsTurn, outTurn, posted](const TamselReading& reading) {
        // Says as held only what it read; a box it did not read keeps what
        // it showed, and the note says it could not be read.
        bool changed = false;
        wxString holds;
        std::vector<wxString> unread;
        if (reading.ttlEvents) {
          const uint8_t events = *reading.ttlEvents & 3;
          holds = "TTL events rise " + OnOff(events & 1) + ", fall " + OnOff(events & 2);
          // The box is updated only if no newer command was made since the read-back was asked
          // for; otherwise that command's outcome decides.
          if (ttlEventsTurns_.IsLast(eventsTurn)) {
            // changed is set only for parts that were read and still up to date, so only those can
            // make the note report a difference.
            changed = changed || events != heldTtlEvents_;
            heldTtlEvents_ = events;
            ttlRise_->SetValue(heldTtlEvents_ & 1);
            ttlFall_->SetValue(heldTtlEvents_ & 2);
          }
        } else {
          unread.push_back("TTL events");
        }
        if (reading.ttlOut) {
          holds += ", TTL output " + OnOff(*reading.ttlOut);
          if (ttlOutTurns_.IsLast(outTurn)) {
            changed = changed || *reading.ttlOut != heldTtlOut_;
            heldTtlOut_ = *reading.ttlOut;
            ttlOut_->SetValue(heldTtlOut_);
          }
        } else {
          unread.push_back("TTL output");
        }
        // What was said of a setting not taken may be untrue since.
        readBackNote_.Say(procedures_, holds, unread, changed, posted);
      });
}

void Tamsel_1740_SettingsPanel::StoreChannelName(int channel) {
  // Writes the name to the unit on each keystroke, directly on the GUI thread and without a
  // procedure; the text goes in as UTF-8.
  if (unit_) unit_->SetStreamName(channel, jex::utf8::FromWx(names_[channel]->GetValue()));
}
