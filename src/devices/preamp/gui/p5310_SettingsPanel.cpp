/*
 * Builds the preamp settings panel: labels for the connection and firmware, a preset box with
 * Check Preamp, a read-only sample-rate box, the four-channel notebook, and buttons for the
 * channels and advanced dialogs. SetDevice only stores the device, clearing it from the sub-panels
 * and dialogs when it is null; AttachDevice hands the device on and calls UpdateFromDevice.
 * UpdateFromDevice reads the firmware and, the first time, the configuration on the worker.
 * ShowConfig then copies the configuration into config_, the controls and the device's parameter
 * set. Commands that talk to the unit run through procedures_, and when a setting is refused their
 * completions re-read what the device keeps.
 */
#include "devices/preamp/gui/p5310_SettingsPanel.h"

#include <initializer_list>
#include <string>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/pod/PodEvent.h"
#include "core/util/Utf8String.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/gui/p5310_AdvancedPanel.h"
#include "devices/preamp/gui/p5310_ChannelPanel.h"
#include "devices/preamp/gui/p5310_SimpleChannelPanel.h"
#include "devices/preamp/p5310.h"
#include "platform/modal/ModalSeam.h"

namespace {

// A plain label with no sizer flags.
wxStaticText* Label(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }

// The sample-rate list's item of a rate; "125" (0) for a rate it does not list.
int RateItem(uint16_t rate) {
  // Linear search of the rate table; the first equal entry wins.
  for (size_t i = 0; i < p5310_sample_rates.size(); ++i)
    if (p5310_sample_rates[i] == rate) return static_cast<int>(i);
  return 0;
}

}  // namespace

p5310_SettingsPanel::p5310_SettingsPanel(wxWindow* parent, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  CreateControls();
  channelsDialog_ =
      new p5310_ChannelsSettingsDialog(this, wxID_ANY, "5310 Channel Settings.", wxDefaultPosition, wxDefaultSize,
                                       wxDEFAULT_DIALOG_STYLE, "p5310_ChannelsSettingsDialog");
  advancedDialog_ = new p5310_AdvancedDialog(this, wxID_ANY, "5310 Advanced.", wxDefaultPosition, wxDefaultSize,
                                             wxDEFAULT_DIALOG_STYLE, "p5310_AdvancedDialog");
}

p5310_SettingsPanel::~p5310_SettingsPanel() {
  // The dialogs' panels hold the device too: they let go of it first.
  SetDevice(nullptr);
}

void p5310_SettingsPanel::CreateControls() {
  auto* main = new wxBoxSizer(wxVERTICAL);
  // The grid has three columns and only the third grows; stretch spacers fill the third cell of
  // rows that have just two widgets.
  auto* grid = new wxFlexGridSizer(3, 0, 0);
  grid->AddGrowableCol(2);

  id_ = Label(this, "???");
  const int label = wxALIGN_CENTER_VERTICAL | wxRIGHT;
  grid->Add(Label(this, "ID"), 0, label, 6);
  grid->Add(id_, 0, wxALIGN_CENTER_VERTICAL);
  grid->AddStretchSpacer(1);

  firmware_ = Label(this, "?.?.?");
  grid->Add(Label(this, "Firmware Version"), 0, label, 6);
  grid->Add(firmware_, 0, wxALIGN_CENTER_VERTICAL);
  grid->AddStretchSpacer(1);

  wxArrayString presets;
  // Presets are listed in table order so that a combo item index maps straight back to
  // p5310_config_presets() in OnCommand. "User" comes last, so its index equals the table size and
  // fails the bounds check there.
  for (const p5310_config_t& preset : p5310_config_presets()) presets.Add(jex::utf8::ToWx(preset.name));
  presets.Add("User");
  // Style 0 leaves the box editable, so ShowConfig can show a configuration name that matches no
  // listed preset.
  preset_ = new wxComboBox(this, kPresetId, wxEmptyString, wxDefaultPosition, wxDefaultSize, presets, 0,
                           wxDefaultValidator, "comboBox");
  checkPreamp_ = new wxButton(this, kCheckPreampId, "Check Preamp");
  grid->Add(Label(this, "Pre-amp Configuration"), 0, label, 6);
  grid->Add(preset_);
  grid->Add(checkPreamp_);

  // Only the rates the unit offers can be chosen.
  wxArrayString rates;
  // Rates are listed in table order so that a selection index maps directly to p5310_sample_rates
  // in OnCommand and RateItem.
  for (uint16_t rate : p5310_sample_rates) rates.Add(wxString::Format("%d", rate));
  sampleRate_ = new wxComboBox(this, kSampleRateId, wxEmptyString, wxDefaultPosition, wxDefaultSize, rates,
                               wxCB_READONLY, wxDefaultValidator, "comboBox");
  wxStaticText* rateLabel = Label(this, "System Sample Rate (Hz)");
  rateLabel->SetToolTip("Frequency at which the data is recorded from the 5310");
  grid->Add(rateLabel, 0, label, 6);
  grid->Add(sampleRate_, 0, wxEXPAND | wxALL, 0);
  grid->AddStretchSpacer(1);

  channels_ = new p5310_SimpleChannelSettingsPanel(this, "p5310_SimpleChannelsSettings");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  more_ = new wxButton(this, kMoreId, "More Channel Settings");
  advanced_ = new wxButton(this, kAdvancedId, "Advanced");
  buttons->Add(more_, 1, wxEXPAND | wxALL, 3);
  buttons->Add(advanced_, 1, wxEXPAND | wxALL, 3);

  // The worker's status line sits above the grid.
  main->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  main->Add(grid, 0, wxEXPAND | wxALL, 0);
  main->Add(channels_, 0, wxEXPAND | wxALL, 0);
  main->Add(buttons, 0, wxEXPAND | wxALL, 0);
  SetSizer(main);
  // These controls show values read from the unit, so they are registered with the worker as
  // racing windows.
  for (wxWindow* window : std::initializer_list<wxWindow*>{preset_, checkPreamp_, sampleRate_, channels_})
    procedures_.AddRacingWindow(window);
  const auto onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
  // All commands go to one handler, which dispatches on the control id.
  for (wxWindow* box : {sampleRate_, preset_}) jex::widgets::BindFrom(this, wxEVT_COMBOBOX, box, onCommand);
  for (wxWindow* button : {advanced_, more_, checkPreamp_}) jex::widgets::BindFrom(this, wxEVT_BUTTON, button, onCommand);
}

void p5310_SettingsPanel::SetDevice(p5310* device) {
  // Work still pending on the worker is cancelled first, so no result reaches the panel for a
  // device it no longer holds.
  procedures_.Cancel();
  device_ = device;
  // A non-null device reaches the sub-panels only in AttachDevice. A null device is removed from
  // them at once, so none keeps the old pointer.
  if (device_) return;
  advancedDialog_->GetAdvancedPanel()->SetDevice(nullptr);
  channelsDialog_->GetChannelsPanel()->SetDevice(nullptr);
  channels_->SetDevice(nullptr);
}

void p5310_SettingsPanel::AttachDevice() {
  advancedDialog_->GetAdvancedPanel()->SetDevice(device_);
  channelsDialog_->GetChannelsPanel()->SetDevice(device_);
  channels_->SetDevice(device_);
  // The channels dialog gets the configuration once it is read.
  UpdateFromDevice();
}

void p5310_SettingsPanel::UpdateFromDevice() {
  if (!device_) return;
  // The connection description is set immediately; only the firmware and configuration wait for
  // the worker.
  id_->SetLabel(device_->GetConnectionDescription());
  struct Firmware {
    uint8_t major = 0, minor = 0;
    uint16_t build = 0;
  };
  // The pointer is copied so the worker lambda never reads device_, which SetDevice may change
  // meanwhile.
  p5310* device = device_;
  procedures_.Run<Firmware>(
      "Reading the 5310",
      [device](const PanelProcedures::Context&) {
        Firmware firmware;
        device->GetFirmwareVersion(&firmware.major, &firmware.minor, &firmware.build);
        // The configuration is read from the unit only while the device has not read it back, so
        // later refreshes reuse what it holds.
        if (!device->IsReadBack()) device->ReadConfig();
        return firmware;
      },
      [this](const Firmware& firmware) {
        firmware_->SetLabel(wxString::Format("%d.%d.%d", firmware.major, firmware.minor, firmware.build));
        // ShowConfig runs only after the worker's read, so it sees the configuration just read.
        ShowConfig();
      },
      true);
}

void p5310_SettingsPanel::ShowConfig() {
  // config_ is a copy; later edits on the device are not reflected until the next ShowConfig.
  config_ = device_->GetConfig();
  channelsDialog_->GetChannelsPanel()->SetConfig(config_);
  preset_->SetValue(jex::utf8::ToWx(config_.name));
  // A rate missing from the table selects item 0.
  sampleRate_->SetSelection(RateItem(config_.sample_rate));
  channels_->RefreshFromDevice();
  // The device's parameter set is rewritten on every refresh, from the copy just taken.
  WriteParameters();
  Layout();
}

void p5310_SettingsPanel::WriteParameters() {
  CoreVariableSet& parameters = device_->GetConfiguration();
  parameters.SetValueFromString("ConfigName", config_.name);
  parameters.SetValue("SampleRate", &config_.sample_rate);
  for (size_t c = 0; c < config_.channels.size(); ++c) {
    const p5310_channel_t& channel = config_.channels[c];
    // Keys take the form Channel_<index>_<setting>; for channel 2 the bias key is
    // "Channel_2_Bias".
    const std::string key = "Channel_" + std::to_string(c) + "_";
    parameters.SetValue(key + "HighPass", &channel.high_pass);
    parameters.SetValue(key + "DCTYPE", &channel.dc_type);
    parameters.SetValue(key + "LowPass", &channel.low_pass);
    parameters.SetValue(key + "PGAGain", &channel.pga_gain);
    parameters.SetValue(key + "PreampGain", &channel.preamp_gain);
    parameters.SetValue(key + "DesiredSampleRate", &channel.desired_sample_rate);
    parameters.SetValue(key + "Bias", &channel.bias);
  }
}

void p5310_SettingsPanel::OnCommand(wxCommandEvent& event) {
  // Without a device every command is ignored, including the dialog buttons.
  if (!device_) return;
  switch (event.GetId()) {
    case kSampleRateId: {
      const int item = sampleRate_->GetSelection();
      // A selection of -1, meaning none, is skipped.
      if (item < 0 || item >= static_cast<int>(p5310_sample_rates.size())) break;
      const uint16_t rate = p5310_sample_rates[static_cast<size_t>(item)];
      procedures_.RunOn<p5310>(
          device_, "Setting the sample rate", [rate](p5310& device) { return device.SetSampleRate(rate); },
          [this](PodResult result) {
            // On failure the box reverts to the rate the device reports, and the message tells a
            // timeout apart from a refusal. The device_ check covers a device cleared before the
            // result arrived.
            if (result == kPodOk || !device_) return;
            sampleRate_->SetSelection(RateItem(device_->GetConfig().sample_rate));
            jex::modal::MessageBox(PodResultIsNoAnswer(result)
                                       ? "The 5310 is not answering; it keeps its previous rate."
                                       : "The 5310 did not take the sample rate; it keeps its previous rate.",
                                   "Message", wxOK | wxCENTRE);
          });
      break;
    }
    case kPresetId: {
      const int item = preset_->GetSelection();
      if (item < 0 || item >= static_cast<int>(p5310_config_presets().size())) break;  // "User"
      ApplyPreset(p5310_config_presets()[static_cast<size_t>(item)]);
      break;
    }
    case kMoreId:
      // The dialog runs modally; afterwards the notebook re-reads its channels, since the dialog
      // may have changed them.
      jex::modal::ShowModal(channelsDialog_);
      channels_->RefreshFromDevice();
      break;
    // The advanced dialog is modeless, so this returns at once.
    case kAdvancedId: advancedDialog_->Show(); break;
    case kCheckPreampId: CheckPreamp(); break;
    default: break;
  }
}

void p5310_SettingsPanel::ApplyPreset(const p5310_config_t& config) {
  // With no device, only the channels dialog shows the preset, and nothing is sent.
  if (!device_) {
    channelsDialog_->GetChannelsPanel()->SetConfig(config);
    return;
  }
  procedures_.RunOn<p5310>(
      device_, "Applying the configuration", [config](p5310& device) { return device.ApplyConfig(config); },
      [this, name = config.name](PodResult result) { ShowApplied(name, result); }, true);
}

void p5310_SettingsPanel::ShowApplied(const std::string& name, PodResult result) {
  // The dialog shows what the unit holds now, refusals and DAC codes included.
  channelsDialog_->GetChannelsPanel()->SetConfig(device_->GetConfig());
  channels_->RefreshFromDevice();
  // Only a refusal raises a message; on success the refreshed panels are the only feedback.
  if (result != kPodOk)
    jex::modal::MessageBox(
        "The 5310 did not take every setting of \"" + name + "\"; the channel panels show what it keeps.", "Message",
        wxOK | wxCENTRE);
}

void p5310_SettingsPanel::CheckPreamp() {
  if (!device_) return;
  struct Check {
    bool answered = false;
    std::string name;
    PodResult applied = kPodOk;
  };
  // The pointer is copied for the worker lambda, as in UpdateFromDevice.
  p5310* device = device_;
  procedures_.Run<Check>(
      "Checking the head stage",
      [device](const PanelProcedures::Context&) {
        Check check;
        uint16_t identification = 0;
        // The head stage's identification comes from the "GetADC" query; any result other than
        // kPodOk counts as no answer, and nothing is applied.
        check.answered = device->Query("GetADC", &identification) == kPodOk;
        if (!check.answered) return check;
        // The preset is chosen from the identification and applied in the same worker step, before
        // the GUI hears anything.
        const p5310_config_t preset = p5310_config_lookup(identification);
        check.name = preset.name;
        check.applied = device->ApplyConfig(preset);
        return check;
      },
      [this](const Check& check) {
        if (!check.answered) {
          jex::modal::MessageBox("The 5310 did not tell its head stage; its configuration is kept.", "Message",
                                 wxOK | wxCENTRE);
          // The channel pages are refreshed even without an answer, so they show the device's
          // current records.
          channels_->RefreshFromDevice();
          return;
        }
        // ShowApplied updates the dialog and pages; UpdateFromDevice then refreshes the firmware,
        // preset name and sample rate.
        ShowApplied(check.name, check.applied);
        UpdateFromDevice();
      },
      true);
}
