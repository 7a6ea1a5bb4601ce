/*
 * Builds the panels that read and write the settings an RF pod keeps. One design serves the 5461
 * and 5462 families, which differ only in bias scaling, and a second serves 5311 and 5466 pods.
 * Each panel reaches the pod only through its commandSet. UpdateFromPod runs a reading on the
 * panel's procedures, and its ShowReading then fills the controls, keeps id, type, band and
 * channel in the public members, and records whether every value arrived. OnSet refuses to run
 * unless that read-back was complete and a receiver is bound; it then runs a fixed list of RfStep
 * commands on the worker. The BIO panels read the pod back after Set and Clear, but the 5311 panel
 * does not.
 */
#include "devices/rf/gui/RfPodControlPanels.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/util/Utf8String.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/rf/RfChannelTables.h"
#include "devices/rf/RfPodCommandSets.h"
#include "devices/rf/RfPodProcedures.h"
#include "devices/rf/RfStreamConfig.h"
#include "devices/rf/gui/RfPanelSupport.h"
#include "devices/rf/p5463.h"

namespace {

// Told by both OnSet methods when readBack_ is false or no receiver is bound, before anything is
// sent.
constexpr const char* kNotReadBack =
    "Nothing was written to the pod: its settings could not all be read back.  Connect to the pod again.";
// Top of the id spin controls. Ids run from 1 to this value, so the uint16_t casts in OnIdChanged
// and OnSet never truncate.
constexpr int kLargestId = 65520;
// Top of the hidden reference control, and the point the reference correction is measured down
// from in OnSet.
constexpr double kVrefTop = 2.5;

wxSpinCtrl* NewIdControl(wxWindow* parent, int id) {
  // The 0..100 range given here is replaced at once by SetRange, so the id control never offers 0.
  auto* control = new wxSpinCtrl(parent, id, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 0);
  control->SetRange(1, kLargestId);
  return control;
}

// A bias control over the codes of a family's scaling, from `minimum`.
wxFloatSpinCtrl* NewBiasControl(wxWindow* parent, const AnalogProperties& scaling, double minimum,
                                uint32_t largestCode) {
  // Runs from `minimum` to the value of the largest code, stepping by the scaling's step, with
  // three decimals. The BIO panels pass 0.0 as `minimum`, and the 5311 panel passes its scaling's
  // offset.
  return new wxFloatSpinCtrl(parent, wxID_ANY, minimum, scaling.CodeToValue(static_cast<int32_t>(largestCode)),
                             scaling.step, "%0.3f");
}

std::string Format(const char* format, int a, const std::string& b) {
  // `b` is UTF-8, so it is converted to wx for formatting and back, which keeps a non-ASCII
  // channel label intact.
  return jex::utf8::FromWx(wxString::Format(format, a, jex::utf8::ToWx(b)));
}

// The end of a read-back: the channel's text when everything came, and the
// panel refreshed, laid out and repainted at once.
void ShowReadBack(wxPanel* panel, wxStaticText* channelLabel, bool complete, uint8_t band, uint8_t channel) {
  // After an incomplete read the label keeps its earlier text, which is "RF Channel #X" until the
  // first complete read.
  if (complete) channelLabel->SetLabel(RfPodChannelText(band, channel));
  panel->Refresh(true);
  panel->Layout();
  // Update paints at once instead of waiting for the next idle paint, so the new values show
  // before further work.
  panel->Update();
}

// The pod's type and RF channel, into the panel's members as they came.
void KeepTypeAndChannel(const RfPodTypeAndChannel& read, uint16_t* type, uint8_t* band, uint8_t* channel) {
  // Each field is optional, and a missing type keeps the old one. Band and channel are taken only
  // together, so a half read never pairs a new band with an old channel.
  if (read.type) *type = *read.type;
  if (read.band && read.channel) {
    *band = *read.band;
    *channel = *read.channel;
  }
}

// Runs the steps on the panel's worker, tells the first failure, then `after` on the GUI thread.
void RunStepsOf(wxWindow* panel, PanelProcedures& procedures, const wxString& what, int pauseMs,
                std::vector<RfStep> steps, std::function<void()> after) {
  // The worker lambda owns the moved steps and returns the failure text, which is empty when every
  // step went through. On the GUI thread a nonempty failure is told first, and then `after` runs
  // whether or not a step failed.
  procedures.Run<std::string>(
      what, [pauseMs, steps = std::move(steps)](const PanelProcedures::Context&) { return RunRfSteps(pauseMs, steps); },
      [panel, after = std::move(after)](const std::string& failure) {
        if (!failure.empty()) rfgui::Tell(panel, wxString::FromUTF8(failure));
        if (after) after();
      },
      true);
}

// "ID:" and its control, each half of the row.
wxBoxSizer* IdRow(wxWindow* parent, wxSpinCtrl* idControl) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Label and control both take proportion 1. The BIO panel appends two more cells with the same
  // proportion, so each cell gets a quarter of the row.
  row->Add(new wxStaticText(parent, wxID_ANY, "ID:"), 1, wxEXPAND | wxALL, 2);
  row->Add(idControl, 1, wxEXPAND | wxALL, 2);
  return row;
}

// The label, Set and Clear at the foot of a panel.
wxBoxSizer* ButtonRow(wxWindow* parent, const char* label, wxButton* set, wxButton* clear) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  row->Add(set, 0, wxALL, 2);
  row->Add(clear, 0, wxALL, 2);
  return row;
}

}  // namespace

// `number` starts as the raw wire channel and is replaced by the list index only if
// RfFindWireChannel writes it. A known band with an unknown channel gives "Illegal Channel", and
// any other band gives "Illegal Band". For example, an EU band code with wire channel 7 not in the
// list gives "RF Channel 7, Illegal Channel 7".
std::string RfPodChannelText(uint8_t band, uint8_t channel) {
  int number = channel;
  std::string label;
  if (const rf_channel_t* entry = RfFindWireChannel(band, channel, &number))
    label = entry->label;
  else if (band == kRfBandCodeNaLow || band == kRfBandCodeNaHigh || band == kRfBandCodeEu)
    label = "Illegal Channel " + std::to_string(channel);
  else
    label = "Illegal Band " + std::to_string(band);
  return Format("RF Channel %d, %s", number, label);
}

// ---- 5461 and 5462

RfBioPodControlPanel::RfBioPodControlPanel(wxWindow* parent, const wxString& name, const AnalogProperties& biasScaling)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  setButton_ = new wxButton(this, kSetId, "Set", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  clearButton_ = new wxButton(this, kClearId, "Clear", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  useChannel2Box_ = new wxCheckBox(this, kUseChannel2Id, "Use");
  bias1Control_ = NewBiasControl(this, biasScaling, 0.0, RfBioCommandSet::kLargestCode);
  bias2Control_ = NewBiasControl(this, biasScaling, 0.0, RfBioCommandSet::kLargestCode);
  idControl_ = NewIdControl(this, kIdId);
  samplesControl_ = new wxSpinCtrl(this, kSamplesId, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 0);
  // The reference ranges from 2.25 to kVrefTop in steps of 0.001 and starts at the top, which
  // OnSet turns into a correction of 0.
  vrefControl_ = new wxFloatSpinCtrl(this, kVrefId, 2.25, kVrefTop, 0.001, "%0.3f");
  vrefControl_->SetValue(kVrefTop);
  vrefControl_->Hide();  // the reference is written by the pod configuration panel
  // A placeholder until ShowReadBack writes the channel text after a complete read.
  channelLabel_ = new wxStaticText(this, wxID_ANY, "RF Channel #X");
  bio2Label_ = new wxStaticText(this, wxID_ANY, "BIO 2");
  bias2Label_ = new wxStaticText(this, wxID_ANY, "Bias");

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(channelLabel_, 0, wxALL, 2);
  wxBoxSizer* idRow = IdRow(this, idControl_);
  idRow->Add(new wxStaticText(this, wxID_ANY, "Samples/Second"), 1, wxEXPAND | wxALL, 2);
  idRow->Add(samplesControl_, 1, wxEXPAND | wxALL, 2);
  sizer->Add(idRow, 0, wxEXPAND);
  // The grid has four columns. Row one holds an empty cell, "BIO 1", "Bias" and bias 1, since
  // channel 1 is always on. Row two puts the Use box in that first column for channel 2.
  auto* grid = new wxFlexGridSizer(4, 0, 0);
  grid->Add(0, 0);
  grid->Add(new wxStaticText(this, wxID_ANY, "BIO 1"), 0, wxEXPAND | wxALL, 2);
  grid->Add(new wxStaticText(this, wxID_ANY, "Bias"), 0, wxEXPAND | wxALL, 2);
  grid->Add(bias1Control_, 0, wxEXPAND | wxALL, 2);
  grid->Add(useChannel2Box_, 0, wxEXPAND);
  grid->Add(bio2Label_, 0, wxEXPAND | wxALL, 2);
  grid->Add(bias2Label_, 0, wxEXPAND | wxALL, 2);
  grid->Add(bias2Control_, 0, wxEXPAND | wxALL, 2);
  sizer->Add(grid, 0, wxEXPAND);
  sizer->Add(ButtonRow(this, "Config", setButton_, clearButton_), 0);
  sizer->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 2);
  SetSizer(sizer);
  // These windows are handed to procedures_, whose status line and racing windows keep them out of
  // use while the pod is read or written.
  for (wxWindow* window : std::initializer_list<wxWindow*>{setButton_, clearButton_, useChannel2Box_, bias1Control_,
                                                           idControl_, samplesControl_})
    procedures_.AddRacingWindow(window);
  using jex::widgets::BindFrom;
  BindFrom(this, wxEVT_BUTTON, setButton_, [this](wxCommandEvent& event) { OnSet(event); });
  BindFrom(this, wxEVT_BUTTON, clearButton_, [this](wxCommandEvent& event) { OnClear(event); });
  BindFrom(this, wxEVT_CHECKBOX, useChannel2Box_, [this](wxCommandEvent& event) { OnUseChannel2(event); });
  BindFrom(this, wxEVT_SPINCTRL, idControl_, [this](wxSpinEvent& event) { OnIdChanged(event); });
  BindFrom(this, wxEVT_SPINCTRL, samplesControl_, [this](wxSpinEvent& event) { OnSamplesChanged(event); });
}

RfBioPodControlPanel::~RfBioPodControlPanel() {
  // Cancelling first means no completion callback reaches controls that are being torn down. The
  // set is then dropped, as the holder's destructor also does.
  procedures_.Cancel();
  commandSet = nullptr;
}

// Set and Clear need a bound receiver as well as a set; the other handlers test only commandSet.
bool RfBioPodControlPanel::Attached() const { return commandSet && commandSet->receiver; }

void RfBioPodControlPanel::ShowChannel2(bool on) {
  bio2Label_->Enable(on);
  bias2Label_->Enable(on);
  bias2Control_->Enable(on);
}

void RfBioPodControlPanel::UpdateFromPod() {
  if (!commandSet) return;
  // The set and pause are copied, so the worker reads no panel member off the GUI thread.
  RfBioCommandSet* set = commandSet;
  const int pause = pauseMs;
  procedures_.Run<RfBioPodReading>(
      "Reading the pod", [set, pause](const PanelProcedures::Context&) { return ReadRfBioPod(*set, pause); },
      [this](const RfBioPodReading& reading) { ShowReading(reading); }, true);
}

void RfBioPodControlPanel::ShowReading(const RfBioPodReading& reading) {
  // The reference is always shown. The biases are shown only when both arrived, so one new bias
  // never sits beside an old one.
  vrefControl_->SetValue(static_cast<float>(reading.vref));
  if (reading.bias1 && reading.bias2) {
    bias1Control_->SetValue(*reading.bias1);
    bias2Control_->SetValue(*reading.bias2);
  }
  if (reading.channel2) {
    useChannel2Box_->SetValue(*reading.channel2);
    ShowChannel2(*reading.channel2);
  }
  // A missing id or rate keeps the member's earlier value, and the spin controls are rewritten
  // from the members either way.
  if (reading.id) podId = *reading.id;
  if (reading.secondsPerSample) secondsPerSample = *reading.secondsPerSample;
  idControl_->SetValue(podId);
  samplesControl_->SetValue(secondsPerSample);
  KeepTypeAndChannel(reading.typeAndChannel, &podDeviceType, &band, &channel);
  // Gates OnSet. A read that missed any value leaves the panel unable to write until a later read
  // is complete.
  readBack_ = reading.complete;
  ShowReadBack(this, channelLabel_, readBack_, band, channel);
}

void RfBioPodControlPanel::OnSet(wxCommandEvent&) {
  if (!commandSet) return;
  if (!readBack_ || !Attached()) {
    rfgui::Tell(this, kNotReadBack);
    return;
  }
  const double bias1 = bias1Control_->GetValue();
  const double bias2 = bias2Control_->GetValue();
  const double vref = vrefControl_->GetValue();
  // Back to the millivolts it was read as, to the nearest one.
  const auto correction = static_cast<uint8_t>(std::lround((kVrefTop - vref) * 1000.0));
  const bool channel2 = useChannel2Box_->GetValue();
  // Only the low byte of the device type is sent. The step lambdas hold copies of the shared_ptr,
  // so the byte whose address Query gets lives as long as the step.
  const auto type = std::make_shared<uint8_t>(static_cast<uint8_t>(podDeviceType & 0xFF));
  // The receiver, set and values are copied into the steps, so the worker does not touch the panel
  // or its controls.
  p5463* receiver = commandSet->receiver;
  RfBioCommandSet* set = commandSet;
  const uint16_t id = podId;
  const uint8_t wireBand = band, wireChannel = channel, samples = secondsPerSample;
  // The order is reference, bias, channel 2, id, type, frequency and rate, with the config flag
  // last. Since the steps stop at the first failure, the flag is sent only after every field was
  // written. UpdateFromPod then reads the pod back whether or not the write failed.
  RunStepsOf(
      this, procedures_, "Writing the pod", pauseMs,
      {{[=] { return set->SetVrefCorrection(correction); }, "Unable to set the Vref correction.  Check connection."},
       {[=] { return set->SetBias(bias1, bias2); }, "Unable to set the bias.  Check connection."},
       {[=] { return set->SetChannel2(channel2); }, "Unable to set Channel 2.  Check connection."},
       {[=] { return set->SetID(id); }, "Unable to set the ID.  Check connection."},
       {[=] { return receiver->Query(set->Name("SetDeviceType"), type.get()); },
        "Unable to set the device type.  Check connection."},
       {[=] { return set->SetFreq(wireChannel, wireBand); }, "Unable to set the frequency.  Check connection."},
       {[=] { return set->SetSecondsPerSample(samples); }, "Unable to set the seconds per sample.  Check connection."},
       {[=] { return receiver->Query(set->Name("SetConfigFlag")); },
        "Unable to store the configuration in the pod.  Check connection."}},
      [this] { UpdateFromPod(); });
}

void RfBioPodControlPanel::OnClear(wxCommandEvent&) {
  if (!commandSet) return;
  // Without a receiver, Clear sends nothing and only reads the pod again.
  if (!Attached()) {
    UpdateFromPod();
    return;
  }
  RfBioCommandSet* set = commandSet;
  // There is a single step, so no pause is needed between commands.
  RunStepsOf(this, procedures_, "Clearing the pod", 0,
             {{[set] { return set->receiver->Query(set->Name("ClearConfigFlag")); },
               "Unable to clear the configuration in the pod.  Check connection."}},
             [this] { UpdateFromPod(); });
}

void RfBioPodControlPanel::OnUseChannel2(wxCommandEvent&) {
  if (!commandSet) return;
  const bool on = useChannel2Box_->GetValue();
  RfBioCommandSet* set = commandSet;
  // The box has already toggled when this runs. On failure it is put back to !on, and the channel
  // 2 controls keep their earlier enabled state.
  procedures_.Run<PodResult>(
      "Setting Channel 2", [set, on](const PanelProcedures::Context&) { return set->SetChannel2(on); },
      [this, on](const PodResult& result) {
        if (result == kPodOk) {
          ShowChannel2(on);
          return;
        }
        useChannel2Box_->SetValue(!on);
        rfgui::Tell(this, "Unable to set Channel 2.  Check connection.");
      });
}

void RfBioPodControlPanel::OnIdChanged(wxSpinEvent&) {
  // podId follows the control only while a set is bound; otherwise the control changes but podId
  // does not.
  if (commandSet) podId = static_cast<uint16_t>(idControl_->GetValue());
}

void RfBioPodControlPanel::OnSamplesChanged(wxSpinEvent&) {
  // The spin control runs from 0 to 100, so the mask to the low byte changes nothing in practice.
  if (commandSet) secondsPerSample = static_cast<uint8_t>(samplesControl_->GetValue() & 0xFF);
}

p5461_ControlPanel::p5461_ControlPanel(wxWindow* parent, const wxString& name)
    : RfBioPodControlPanel(parent, name, rf_bias_scaling_5461()) {}
p5461_ControlPanel::~p5461_ControlPanel() = default;

p5462_ControlPanel::p5462_ControlPanel(wxWindow* parent, const wxString& name)
    : RfBioPodControlPanel(parent, name, rf_bias_scaling_5462()) {}
p5462_ControlPanel::~p5462_ControlPanel() = default;

// ---- 5311 and 5466

p5311_ControlPanel::p5311_ControlPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  setButton_ = new wxButton(this, kSetId, "Set", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  clearButton_ = new wxButton(this, kClearId, "Clear", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  idControl_ = NewIdControl(this, kIdId);
  sampleRateChoice_ = new wxComboBox(this, kSampleRateId);
  // Item i holds the rate 100 * (i + 1), from 100 to 1000. GetChosenRate and ShowReading map back
  // through RateOfItem.
  for (int item = 0; item < kRateCount; ++item) sampleRateChoice_->Append(wxString::Format("%d", RateOfItem(item)));
  sampleRateChoice_->SetSelection(0);
  configurationChoice_ = new wxComboBox(this, kConfigurationId);
  // The item index is the preset number. OnSet and the configuration panel send the selection as
  // the preset and check it against kRfPodPresetCount.
  for (const rf_pod_preset_t& preset : rf_pod_presets()) configurationChoice_->Append(jex::utf8::ToWx(preset.name));
  configurationChoice_->SetSelection(0);
  const AnalogProperties& scaling = rf_bias_scaling_5311();
  // Unlike the BIO controls, the 5311 bias starts at the scaling's offset rather than 0.
  biasControl_ = NewBiasControl(this, scaling, scaling.offset, p5311_CommandSet::kLargestCode);
  channelLabel_ = new wxStaticText(this, wxID_ANY, "RF Channel #X");

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(channelLabel_, 0, wxALL, 2);
  sizer->Add(IdRow(this, idControl_), 0, wxEXPAND);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Configuration"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  grid->Add(configurationChoice_, 0, wxEXPAND | wxALL, 2);
  grid->Add(new wxStaticText(this, wxID_ANY, "Bias"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  grid->Add(biasControl_, 0, wxEXPAND | wxALL, 2);
  grid->Add(new wxStaticText(this, wxID_ANY, "Sample Rate"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  grid->Add(sampleRateChoice_, 0, wxEXPAND | wxALL, 2);
  sizer->Add(grid, 0, wxEXPAND);
  sizer->Add(ButtonRow(this, "Configure", setButton_, clearButton_), 0);
  sizer->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 2);
  SetSizer(sizer);
  for (wxWindow* window : std::initializer_list<wxWindow*>{setButton_, clearButton_, idControl_, sampleRateChoice_,
                                                           configurationChoice_, biasControl_})
    procedures_.AddRacingWindow(window);
  using jex::widgets::BindFrom;
  BindFrom(this, wxEVT_BUTTON, setButton_, [this](wxCommandEvent& event) { OnSet(event); });
  BindFrom(this, wxEVT_BUTTON, clearButton_, [this](wxCommandEvent& event) { OnClear(event); });
  BindFrom(this, wxEVT_SPINCTRL, idControl_, [this](wxSpinEvent& event) { OnIdChanged(event); });
  for (wxWindow* choice : {sampleRateChoice_, configurationChoice_})
    BindFrom(this, wxEVT_COMBOBOX, choice, [this](wxCommandEvent& event) { OnChoice(event); });
}

p5311_ControlPanel::~p5311_ControlPanel() {
  procedures_.Cancel();
  commandSet = nullptr;
}

bool p5311_ControlPanel::Attached() const { return commandSet && commandSet->receiver; }

uint16_t p5311_ControlPanel::GetChosenRate() const {
  const int item = sampleRateChoice_->GetSelection();
  // No selection (-1) or an index past the list gives 200.
  return item >= 0 && item < kRateCount ? RateOfItem(item) : 200;
}

void p5311_ControlPanel::UpdateFromPod() {
  if (!commandSet) return;
  p5311_CommandSet* set = commandSet;
  procedures_.Run<Rf5311PodReading>(
      "Reading the pod", [set](const PanelProcedures::Context&) { return ReadRf5311Pod(*set); },
      [this](const Rf5311PodReading& reading) { ShowReading(reading); }, true);
}

void p5311_ControlPanel::ShowReading(const Rf5311PodReading& reading) {
  biasControl_->SetValue(reading.bias);
  idControl_->SetValue(reading.id);
  // Reset to item 0 first, so a rate not in the list shows as 100 instead of an old choice. The
  // loop then picks the matching item, if there is one.
  sampleRateChoice_->SetSelection(0);
  for (int item = 0; item < kRateCount; ++item)
    if (RateOfItem(item) == reading.rate) sampleRateChoice_->SetSelection(item);
  // A number beyond the list is shown as no choice: Set then asks for one.
  if (reading.configuration < configurationChoice_->GetCount())
    configurationChoice_->SetSelection(reading.configuration);
  else
    configurationChoice_->SetValue("");
  // The 5311 read shares the type and channel handling with the BIO panels, so band and channel
  // change only as a pair.
  KeepTypeAndChannel(reading.typeAndChannel, &podDeviceType, &band, &channel);
  readBack_ = reading.complete;
  ShowReadBack(this, channelLabel_, readBack_, band, channel);
}

void p5311_ControlPanel::OnSet(wxCommandEvent&) {
  if (!commandSet) return;
  if (!readBack_ || !Attached()) {
    rfgui::Tell(this, kNotReadBack);
    return;
  }
  // A blank combo, as ShowReading leaves it for an unknown preset, gives -1 and is refused.
  const int configuration = configurationChoice_->GetSelection();
  if (configuration < 0 || configuration >= kRfPodPresetCount) {
    rfgui::Tell(this, "Choose a configuration first; nothing was written to the pod.");
    return;
  }
  const double bias = biasControl_->GetValue();
  const uint16_t rate = GetChosenRate();
  // Unlike the BIO panel, the id is taken from the control here, not only from OnIdChanged.
  podId = static_cast<uint16_t>(idControl_->GetValue());
  p5311_CommandSet* set = commandSet;
  const uint16_t id = podId;
  const uint8_t wireBand = band, wireChannel = channel;
  const auto chosen = static_cast<uint8_t>(configuration);
  // The order is bias, id, frequency, preset and rate, with the config flag last. No read-back
  // follows, so the panel keeps showing what was chosen.
  RunStepsOf(this, procedures_, "Writing the pod", pauseMs,
             {{[=] { return set->SetBias(bias); }, "Unable to set the bias.  Check connection."},
              {[=] { return set->SetID(id); }, "Unable to set the ID.  Check connection."},
              {[=] { return set->SetFreq(wireChannel, wireBand); }, "Unable to set the frequency.  Check connection."},
              {[=] { return set->SetConfig(chosen); }, "Unable to set the configuration.  Check connection."},
              {[=] { return set->SetSampleRate(rate); }, "Unable to set the sample rate.  Check connection."},
              {[=] { return set->receiver->Query("5311_SetConfigFlag"); },
               "Unable to store the configuration in the pod.  Check connection."}},
             nullptr);
}

void p5311_ControlPanel::OnClear(wxCommandEvent&) {
  // With no receiver, Clear does nothing; unlike the BIO panel, it does not fall back to a read.
  if (!Attached()) return;
  p5311_CommandSet* set = commandSet;
  RunStepsOf(this, procedures_, "Clearing the pod", 0,
             {{[set] { return set->receiver->Query("5311_ClearConfigFlag"); },
               "Unable to clear the configuration in the pod.  Check connection."}},
             nullptr);
}

void p5311_ControlPanel::OnIdChanged(wxSpinEvent&) {
  if (commandSet) podId = static_cast<uint16_t>(idControl_->GetValue());
}
