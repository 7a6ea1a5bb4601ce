/*
 * Builds one channel's settings page and a notebook holding four of them. Each page keeps a copy
 * of the channel record and shows only the rows its type uses: filters for EEG and EMG, and bias
 * plus Measure Offset for BIO. Each edit goes to the unit through the page's worker; a refused
 * setting makes the page re-read the record and tell the user. Every page owns a zeroing wizard
 * that follows its device and channel. The showing_ flag makes OnCommand ignore the events raised
 * by UpdateControls' own writes, so filling the controls never sends anything.
 */
#include "devices/preamp/gui/p5310_SimpleChannelPanel.h"

#include <algorithm>
#include <utility>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/pod/PodEvent.h"
#include "core/util/Utf8String.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/gui/p5310_PreampZeroWizard.h"
#include "devices/preamp/p5310.h"

namespace {

// The "Type" choice of a stream type code; -1 keeps the choice as it is.
int TypeChoice(int32_t type) {
  // These indices must follow the order of the Type box items, because OnCommand uses the
  // selection as an index into p5310_channel_type_presets().
  switch (type) {
    case kP5310TypeEEG: return 0;
    case kP5310TypeEMG: return 1;
    case kP5310TypeBIO: return 2;
    case kP5310TypeUnused: return 3;
    default: return -1;
  }
}

// The label and its control are always shown or hidden together.
void ShowRow(const p5310_rows::Row& row, bool show) {
  row.label->Show(show);
  row.control->Show(show);
}

}  // namespace

p5310_SimpleChannelPanel::p5310_SimpleChannelPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      record_(p5310_default_channel()) {
  // Two columns, label and control, with the control column growing.
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableCol(1);
  type_ = p5310_rows::AddType(this, grid, kTypeId);
  name_ = p5310_rows::AddName(this, grid, kNameId);
  highPass_ = p5310_rows::AddHighPass(this, grid, kHighPassId, &highPassRow_);
  lowPass_ = p5310_rows::AddLowPass(this, grid, kLowPassId, &lowPassRow_);
  bias_ = p5310_rows::AddBias(this, grid, kBiasId, &biasRow_);
  measure_ = new wxButton(this, kMeasureOffsetId, "Measure Offset", wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, "button");
  grid->Add(measure_, 0, wxALL, 2);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 2);
  SetSizer(column);
  using jex::widgets::BindFrom;
  const auto onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
  for (wxWindow* box : {type_, highPass_}) BindFrom(this, wxEVT_COMBOBOX, box, onCommand);
  BindFrom(this, wxEVT_TEXT, name_, onCommand);
  for (wxWindow* field : {lowPass_, bias_}) BindFrom(this, wxEVT_COMMAND_FLOATSPIN_UPDATED, field, onCommand);
  BindFrom(this, wxEVT_BUTTON, measure_, onCommand);
  // Run once before any device, the default record decides which rows are visible.
  UpdateControls();
  // The wizard is parented to this page and kept for its whole life.
  wizard_ = new p5310_PreampZeroWizard(this, "Zeroing Preamp");
}

void p5310_SimpleChannelPanel::SetDevice(p5310* device) {
  // Pending sends are cancelled before the device changes.
  procedures_.Cancel();
  device_ = device;
  // The wizard aborts any measurement on the old device when it receives the new one.
  wizard_->SetDevice(device);
  RefreshFromDevice();
}

void p5310_SimpleChannelPanel::SetChannel(uint8_t channel) {
  channel_ = channel;
  RefreshFromDevice();
  wizard_->SetChannel(channel);
}

bool p5310_SimpleChannelPanel::RefreshFromDevice() {
  // When there is no device or the read fails, record_ and the controls keep their previous
  // values.
  if (!device_ || device_->GetChannel(&record_, channel_) != kPodOk) return false;
  UpdateControls();
  return true;
}

void p5310_SimpleChannelPanel::UpdateControls() {
  // Set before any control is written, so the change events those writes raise are ignored in
  // OnCommand.
  showing_ = true;
  // Every optional row is hidden first; then only the rows of the record's type are shown, so an
  // unused or unknown type shows none.
  ShowRow(biasRow_, false);
  ShowRow(highPassRow_, false);
  ShowRow(lowPassRow_, false);
  measure_->Hide();
  const int choice = TypeChoice(record_.type);
  // An unknown type code leaves the Type selection unchanged.
  if (choice >= 0) type_->SetSelection(choice);
  if (record_.type == kP5310TypeEEG || record_.type == kP5310TypeEMG) {
    ShowRow(highPassRow_, true);
    ShowRow(lowPassRow_, true);
  } else if (record_.type == kP5310TypeBIO) {
    ShowRow(biasRow_, true);
    measure_->Show();
  }
  name_->ChangeValue(jex::utf8::ToWx(record_.name));
  bias_->SetValue(record_.bias);
  p5310_rows::Select(highPass_, record_.high_pass);
  lowPass_->SetValue(record_.low_pass);
  showing_ = false;
  // Showing and hiding rows changes the page's size, so it is laid out and refitted.
  Layout();
  Fit();
}

void p5310_SimpleChannelPanel::Refused(const wxString& setting) {
  // The controls are reset to what the device keeps before the refusal is shown.
  RefreshFromDevice();
  p5310_rows::ShowRefused(setting);
}

void p5310_SimpleChannelPanel::Send(const wxString& setting, std::function<PodResult(p5310&)> command,
                                    std::function<void()> accepted) {
  // The accepted callback is optional and runs only on kPodOk; any other result goes to Refused.
  procedures_.RunOn<p5310>(device_, "Setting the " + setting, std::move(command),
                           [this, setting, accepted = std::move(accepted)](PodResult result) {
                             if (result != kPodOk)
                               Refused(setting);
                             else if (accepted)
                               accepted();
                           });
}

void p5310_SimpleChannelPanel::OnCommand(wxCommandEvent& event) {
  // Edits made while no device is set are not stored anywhere.
  if (!device_ || showing_) return;
  switch (event.GetId()) {
    case kNameId:
      // The name is set on the device directly, not through the worker, on every text change.
      record_.name = jex::utf8::FromWx(name_->GetValue());
      device_->SetChannelName(channel_, record_.name);
      break;
    case kHighPassId: {
      const int index = highPass_->GetSelection();
      if (index < 0) break;
      // The selection index is used as the high-pass code.
      record_.high_pass = static_cast<uint8_t>(index);
      const uint8_t channel = channel_, highPass = record_.high_pass;
      Send("high pass", [channel, highPass](p5310& device) { return device.SetHighPass(channel, highPass); });
      break;
    }
    case kLowPassId: {
      record_.low_pass = static_cast<float>(lowPass_->GetValue());
      const uint8_t channel = channel_;
      // The spin value is converted to hundredths by p5310::LowPassHundredths before it is sent.
      const uint32_t hundredths = p5310::LowPassHundredths(record_.low_pass);
      Send("low pass", [channel, hundredths](p5310& device) { return device.SetLowPass(channel, hundredths); });
      break;
    }
    case kBiasId: {
      record_.bias = static_cast<float>(bias_->GetValue());
      const uint8_t channel = channel_;
      // Values are copied into the lambda, so later edits to record_ do not change a command
      // already queued.
      const double bias = record_.bias;
      // Accepted: the bias the unit's DAC code stands for is shown.
      Send(
          "bias", [channel, bias](p5310& device) { return device.SetBias(channel, bias); },
          [this] { RefreshFromDevice(); });
      break;
    }
    case kTypeId: {
      const int index = type_->GetSelection();
      const auto presets = p5310_channel_type_presets();
      if (index < 0 || index >= static_cast<int>(presets.size())) break;
      // The whole record is replaced by the type's preset and the rows are redrawn before the
      // send; on refusal, Refused restores the device's record.
      record_ = presets[static_cast<size_t>(index)];
      UpdateControls();
      const uint8_t channel = channel_;
      const p5310_channel_t record = record_;
      Send("channel's settings", [channel, record](p5310& device) { return device.SetChannel(channel, record); });
      break;
    }
    // The wizard runs modally; its result is not used here.
    case kMeasureOffsetId: wizard_->Run(); break;
    default: break;
  }
}

// ---- the notebook

p5310_SimpleChannelSettingsPanel::p5310_SimpleChannelSettingsPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Channel Settings");
  notebook_ = new wxNotebook(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  // Four pages for channels 0 to 3, with tabs labelled from "Ch 1".
  for (int c = 0; c < 4; ++c) {
    auto* page = new p5310_SimpleChannelPanel(notebook_, "p5310_SimpleChannelPanel");
    // The channel is set before any device exists, so this refresh reads nothing until SetDevice.
    page->SetChannel(static_cast<uint8_t>(c));
    notebook_->AddPage(page, wxString::Format("Ch %d", c + 1));
    pages_[static_cast<size_t>(c)] = page;
  }
  box->Add(notebook_, 1, wxEXPAND);
  SetSizer(box);
}

void p5310_SimpleChannelSettingsPanel::SetDevice(p5310* device) {
  device_ = device;
  // Each page passes the device on to its own wizard too.
  for (p5310_SimpleChannelPanel* page : pages_) page->SetDevice(device);
}

void p5310_SimpleChannelSettingsPanel::RefreshFromDevice() {
  // Each page refreshes itself, and a page whose read fails keeps what it showed before.
  for (p5310_SimpleChannelPanel* page : pages_) page->RefreshFromDevice();
}
