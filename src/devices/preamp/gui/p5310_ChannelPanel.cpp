/*
 * Keeps one channel's record in step with its controls and with the device, and builds the
 * four-page notebook and the two dialogs around it. Each control's event reaches OnCommand, which
 * first copies the value into record_ through TakeValue. With a device, settings that need the
 * unit's answer go as a snapshot command to the page's worker, while the rest go straight to the
 * device through KeepValue. A refusal on either path runs ShowKept, which reloads the channel from
 * the device and tells the user. The showing_ flag marks the panel's own control updates so that
 * they are not sent back to the device.
 */
#include "devices/preamp/gui/p5310_ChannelPanel.h"

#include <algorithm>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "core/pod/PodEvent.h"
#include "core/util/Utf8String.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/gui/p5310_AdvancedPanel.h"
#include "devices/preamp/gui/p5310_ParameterRows.h"
#include "devices/preamp/p5310.h"

namespace {

// Turns the box's selection into a record index; with nothing selected (wxNOT_FOUND, -1) it gives
// 0.
uint8_t Index(wxComboBox* box) { return static_cast<uint8_t>(std::max(box->GetSelection(), 0)); }

}  // namespace

p5310_ChannelPanel::p5310_ChannelPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      record_(p5310_default_channel()) {
  // Two columns, a label and a control per row; column 1 stretches so the controls take the spare
  // width.
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableCol(1);
  name_ = p5310_rows::AddName(this, grid, kNameId);
  highPass_ = p5310_rows::AddHighPass(this, grid, kHighPassId);
  lowPass_ = p5310_rows::AddLowPass(this, grid, kLowPassId);
  pgaGain_ = p5310_rows::AddPgaGain(this, grid, kPgaGainId);
  desiredRate_ = p5310_rows::AddDesiredRate(this, grid, kDesiredRateId);
  bias_ = p5310_rows::AddBias(this, grid, kBiasId);
  // The two lines fill both cells of one grid row, drawing a separator across the panel between
  // the filter rows and the preamp rows.
  for (int k = 0; k < 2; ++k)
    grid->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
              wxEXPAND | wxTOP | wxBOTTOM, 4);
  preampGain_ = p5310_rows::AddPreampGain(this, grid, kPreampGainId);
  preampOffset_ = p5310_rows::AddPreampOffset(this, grid, kPreampOffsetId);
  unit_ = p5310_rows::AddUnit(this, grid, kUnitId);
  dcType_ = p5310_rows::AddDcType(this, grid, kDcTypeId);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 2);
  SetSizer(column);

  using jex::widgets::BindFrom;
  const auto onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
  // The name is taken on every keystroke, the unit only when Enter is pressed.
  BindFrom(this, wxEVT_TEXT, name_, onCommand);
  BindFrom(this, wxEVT_TEXT_ENTER, unit_, onCommand);
  for (wxWindow* box : {dcType_, highPass_, desiredRate_, pgaGain_}) BindFrom(this, wxEVT_COMBOBOX, box, onCommand);
  for (wxWindow* field : {lowPass_, preampGain_, preampOffset_, bias_})
    BindFrom(this, wxEVT_COMMAND_FLOATSPIN_UPDATED, field, onCommand);
}

void p5310_ChannelPanel::SetChannelRecord(const p5310_channel_t& record) {
  // showing_ stays set while the controls are filled, so any event they raise is dropped by
  // OnCommand instead of being sent to the device.
  record_ = record;
  showing_ = true;
  name_->ChangeValue(jex::utf8::ToWx(record_.name));
  unit_->ChangeValue(jex::utf8::ToWx(record_.unit));
  p5310_rows::Select(dcType_, record_.dc_type);
  p5310_rows::Select(highPass_, record_.high_pass);
  lowPass_->SetValue(record_.low_pass);
  p5310_rows::Select(pgaGain_, record_.pga_gain);
  preampGain_->SetValue(record_.preamp_gain);
  p5310_rows::Select(desiredRate_, record_.desired_sample_rate);
  bias_->SetValue(record_.bias);
  preampOffset_->SetValue(record_.preamp_offset);
  showing_ = false;
}

void p5310_ChannelPanel::SetDevice(p5310* device) {
  // Pending work for the previous device is cancelled before device_ is replaced.
  procedures_.Cancel();
  device_ = device;
}

void p5310_ChannelPanel::OnCommand(wxCommandEvent& event) {
  if (showing_) return;
  const int id = event.GetId();
  // The record takes the edit even without a device, so a page with no device still collects a
  // configuration.
  TakeValue(id);
  if (!device_) return;
  std::function<PodResult(p5310&)> command = WaitedCommand(id);
  if (!command) {
    if (!KeepValue(id)) ShowKept();
    return;
  }
  // The requested bias is copied now, because record_ may hold a later edit by the time the
  // callback runs.
  const float bias = record_.bias;
  procedures_.RunOn<p5310>(device_, "Sending the new value", std::move(command), [this, id, bias](PodResult result) {
    // On failure the controls are reloaded from the device. After a successful bias they show the
    // voltage of the DAC code that was actually sent, set under showing_ so that the change is not
    // sent again.
    if (result != kPodOk) {
      ShowKept();
    } else if (id == kBiasId) {
      // Show the bias the DAC code stands for.
      record_.bias = static_cast<float>(p5310::CodeToBias(p5310::BiasToCode(bias)));
      showing_ = true;
      bias_->SetValue(record_.bias);
      showing_ = false;
    }
  });
}

void p5310_ChannelPanel::ShowKept() {
  p5310_channel_t kept;
  // Only a successful read replaces the record and the controls. With no device or a failed read
  // they keep the refused value, yet the message is shown either way.
  if (device_ && device_->GetChannel(&kept, channel_) == kPodOk) SetChannelRecord(kept);
  p5310_rows::ShowRefused("new value");
}

void p5310_ChannelPanel::TakeValue(int id) {
  switch (id) {
    case kNameId: record_.name = jex::utf8::FromWx(name_->GetValue()); break;
    case kUnitId: record_.unit = jex::utf8::FromWx(unit_->GetValue()); break;
    // Combo-box fields go through Index, so an empty selection stores 0.
    case kDcTypeId: record_.dc_type = Index(dcType_); break;
    case kHighPassId: record_.high_pass = Index(highPass_); break;
    case kLowPassId: record_.low_pass = static_cast<float>(lowPass_->GetValue()); break;
    case kPgaGainId: record_.pga_gain = Index(pgaGain_); break;
    case kPreampGainId: record_.preamp_gain = static_cast<float>(preampGain_->GetValue()); break;
    case kDesiredRateId: record_.desired_sample_rate = Index(desiredRate_); break;
    case kBiasId: record_.bias = static_cast<float>(bias_->GetValue()); break;
    case kPreampOffsetId: record_.preamp_offset = static_cast<float>(preampOffset_->GetValue()); break;
    default: break;
  }
}

std::function<PodResult(p5310&)> p5310_ChannelPanel::WaitedCommand(int id) const {
  // The lambdas capture copies of the channel and the record, so the worker sends the values as
  // they were at this edit, whatever later edits do to record_.
  const uint8_t channel = channel_;
  const p5310_channel_t record = record_;
  switch (id) {
    case kDcTypeId: return [channel, record](p5310& device) { return device.SetDCType(channel, record.dc_type); };
    case kHighPassId: return [channel, record](p5310& device) { return device.SetHighPass(channel, record.high_pass); };
    case kLowPassId:
      return [channel, record](p5310& device) {
        // The low-pass frequency is converted by p5310::LowPassHundredths before sending.
        return device.SetLowPass(channel, p5310::LowPassHundredths(record.low_pass));
      };
    case kPgaGainId: return [channel, record](p5310& device) { return device.SetGain(channel, record.pga_gain); };
    case kBiasId: return [channel, record](p5310& device) { return device.SetBias(channel, record.bias); };
    default: return nullptr;
  }
}

bool p5310_ChannelPanel::KeepValue(int id) {
  switch (id) {
    // The name and unit go to the configuration with the stream, so that a
    // restore after a reconnection keeps them.
    case kNameId: device_->SetChannelName(channel_, record_.name); return true;
    case kUnitId: device_->SetChannelUnit(channel_, record_.unit); return true;
    // Preamp gain and desired rate report the device's answer. Name, unit and preamp offset always
    // count as kept, so they never lead to ShowKept.
    case kPreampGainId: return device_->SetPreampGain(channel_, record_.preamp_gain);
    case kDesiredRateId:
      return device_->SetDesiredSampleRate(channel_, static_cast<uint8_t>(record_.desired_sample_rate));
    case kPreampOffsetId: device_->SetPreampOffset(channel_, record_.preamp_offset); return true;
    default: return true;
  }
}

// ---- the notebook and the dialogs

p5310_ChannelsSettingsPanel::p5310_ChannelsSettingsPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* box = new wxBoxSizer(wxVERTICAL);
  notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  // Page c edits channel c. Tab labels count from 1, so channel 0 shows as "Ch 1".
  for (int c = 0; c < 4; ++c) {
    auto* page = new p5310_ChannelPanel(notebook_, "p5310_ChannelPanel");
    page->SetChannel(static_cast<uint8_t>(c));
    notebook_->AddPage(page, wxString::Format("Ch %d", c + 1));
    pages_[static_cast<size_t>(c)] = page;
  }
  box->Add(notebook_, 1, wxEXPAND);
  SetSizer(box);
}

void p5310_ChannelsSettingsPanel::SetDevice(p5310* device) {
  device_ = device;
  // Each page cancels its own pending work in its SetDevice.
  for (p5310_ChannelPanel* page : pages_) page->SetDevice(device);
}

void p5310_ChannelsSettingsPanel::SetConfig(const p5310_config_t& config) {
  config_ = config;
  // Each page copies its channel record, so later edits change the pages' records but not config_.
  for (size_t c = 0; c < pages_.size(); ++c) pages_[c]->SetChannelRecord(config_.channels[c]);
}

// The id argument is ignored; the dialog is always created with wxID_ANY.
p5310_ChannelsSettingsDialog::p5310_ChannelsSettingsDialog(wxWindow* parent, wxWindowID, const wxString& title,
                                                           const wxPoint& pos, const wxSize& size, long style,
                                                           const wxString& name)
    : GenericDialog(parent, wxID_ANY, title, pos, size, style, name) {
  panel_ = new p5310_ChannelsSettingsPanel(this, "p5310_ChannelsSettings");
  SetPanel(panel_);
  AddButton(wxID_OK, "OK");
}

p5310_AdvancedDialog::p5310_AdvancedDialog(wxWindow* parent, wxWindowID, const wxString& title, const wxPoint& pos,
                                           const wxSize& size, long style, const wxString& name)
    : GenericDialog(parent, wxID_ANY, title, pos, size, style, name) {
  panel_ = new p5310_AdvancedPanel(this, "p5310_AdvancedPanel");
  SetPanel(panel_);
  AddButton(wxID_OK, "OK");
}
