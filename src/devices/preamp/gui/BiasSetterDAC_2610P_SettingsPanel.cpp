#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/pod/PodEvent.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/WorkingMessage.h"
#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "platform/modal/ModalSeam.h"

namespace {

const char* const kTypeHelp = "Select number of channels manually.\n1 for 2610 and 2 for 2620 and 2640's.";

void Tell(const wxString& message, const wxString& caption) {
  jex::modal::MessageBox(message, caption, wxOK | wxCENTRE);
}

wxString Volts(uint16_t code) {
  return wxString::Format("%f", static_cast<double>(BiasSetterDAC_2610P::CodeToVolts(code)));
}

}  // namespace

wxBEGIN_EVENT_TABLE(BiasSetterDAC_2610P_SettingsPanel, PodControlPanel)
  EVT_BUTTON(wxID_ANY, BiasSetterDAC_2610P_SettingsPanel::OnCommand)
  EVT_COMBOBOX(BiasSetterDAC_2610P_SettingsPanel::kChannelsId, BiasSetterDAC_2610P_SettingsPanel::OnCommand)
  EVT_CHECKBOX(BiasSetterDAC_2610P_SettingsPanel::kEnableId, BiasSetterDAC_2610P_SettingsPanel::OnCommand)
wxEND_EVENT_TABLE()

BiasSetterDAC_2610P_SettingsPanel::BiasSetterDAC_2610P_SettingsPanel(wxWindow* parent, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  busy_ = new wxWorkingMessage("", this, wxID_ANY, "", "wxWorkingMessage");
  CreateControls();
  SetDevice(nullptr);
  ShowTwoChannels(true);
}

BiasSetterDAC_2610P_SettingsPanel::~BiasSetterDAC_2610P_SettingsPanel() { SetDevice(nullptr); }

void BiasSetterDAC_2610P_SettingsPanel::CreateControls() {
  auto* grid = new wxFlexGridSizer(4, 0, 0);
  grid->AddGrowableCol(2);
  const int centred = wxALIGN_CENTER | wxALL;
  const int field = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;

  grid->AddStretchSpacer(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Brindo Type:"), 0, centred, 2);
  const wxString types[] = {"Unknown", "1 Channel", "2 Channel"};
  channels_ = new wxComboBox(this, kChannelsId, "Unknown", wxDefaultPosition, wxDefaultSize, 3, types, wxCB_READONLY);
  channels_->SetSelection(0);
  grid->Add(channels_, 1, field, 0);
  getType_ = new wxButton(this, kGetTypeId, "Get");
  grid->Add(getType_, 0, centred, 2);

  grid->AddStretchSpacer(1);
  biasLabel_ = new wxStaticText(this, wxID_ANY, "Bias:");
  grid->Add(biasLabel_, 0, centred, 2);
  bias1_ = new wxTextCtrl(this, wxID_ANY, "0.0");
  grid->Add(bias1_, 1, field, 0);
  setOne_ = new wxButton(this, kSetOneId, "Set");
  grid->Add(setOne_, 0, centred, 2);

  enable_ = new wxCheckBox(this, kEnableId, "Enable");
  grid->Add(enable_, 0, centred, 2);
  bias2Label_ = new wxStaticText(this, wxID_ANY, "Bias 2:");
  grid->Add(bias2Label_, 0, centred, 2);
  bias2_ = new wxTextCtrl(this, wxID_ANY, "0.0");
  grid->Add(bias2_, 1, field, 0);
  setTwo_ = new wxButton(this, kSetTwoId, "Set");
  grid->Add(setTwo_, 0, centred, 2);
  SetSizer(grid);
}

void BiasSetterDAC_2610P_SettingsPanel::SetDevice(BiasSetterDAC_2610P* device) {
  device_ = device;
  if (device_) device_->UseWorkingLink();
  for (wxWindow* control : std::initializer_list<wxWindow*>{channels_, getType_, biasLabel_, bias1_, setOne_, enable_,
                                                            bias2Label_, bias2_, setTwo_})
    control->Enable(device_ != nullptr);
  OnEnableClicked(enable_->IsChecked());
  if (!device_ || !device_->GetConnection()) return;
  Busy("");
  ReadDeviceType();
  busy_->Hide();
}

void BiasSetterDAC_2610P_SettingsPanel::Busy(const wxString& text) {
  CentreOnPanel(GetParent(), busy_);
  busy_->SetMessage(text);
  busy_->Show();
}

void BiasSetterDAC_2610P_SettingsPanel::OnCommand(wxCommandEvent& event) {
  Busy("");
  switch (event.GetId()) {
    case kSetOneId: WriteBias(); break;
    case kSetTwoId: WriteBiases(); break;
    case kGetTypeId: ReadDeviceType(); break;
    case kChannelsId: OnChannelsSelected(); break;
    case kEnableId: OnEnableClicked(enable_->IsChecked()); break;
    default: break;
  }
  busy_->Hide();
}

void BiasSetterDAC_2610P_SettingsPanel::ShowTwoChannels(bool two) {
  for (wxWindow* control : std::initializer_list<wxWindow*>{enable_, bias2Label_, bias2_, setTwo_}) control->Show(two);
  setOne_->Show(!two);
  Layout();
}

void BiasSetterDAC_2610P_SettingsPanel::OnChannelsSelected() {
  const int item = channels_->GetSelection();
  if (item < 0) return;
  ShowTwoChannels(item == 2);
}

void BiasSetterDAC_2610P_SettingsPanel::OnEnableClicked(bool enabled) {
  bias2_->Enable(enabled);
  bias2Label_->Enable(enabled);
}

void BiasSetterDAC_2610P_SettingsPanel::ReadDeviceType() {
  if (!device_) return;
  busy_->SetMessage("Retrieving Device Type");
  uint8_t type = 0;
  if (device_->GetHeadStageType(&type) != kPodOk) {
    channels_->SetSelection(0);
    Tell(wxString("Unable to retreive device type from 2610P.\n") + kTypeHelp, "Message");
    return;
  }
  switch (BiasSetterDAC_2610P::ClassifyHeadStage(type)) {
    case BiasSetterDAC_2610P::HeadStage::kOneChannel:
      channels_->SetSelection(1);
      ShowTwoChannels(false);
      ReadBias();
      break;
    case BiasSetterDAC_2610P::HeadStage::kTwoChannels:
      channels_->SetSelection(2);
      ShowTwoChannels(true);
      ReadBiases();
      break;
    case BiasSetterDAC_2610P::HeadStage::kUnknown:
      channels_->SetSelection(0);
      ShowTwoChannels(false);
      Tell(wxString("Unknown device type.\n") + kTypeHelp, "Message");
      break;
  }
}

void BiasSetterDAC_2610P_SettingsPanel::ReadBias() {
  if (!device_) return;
  busy_->SetMessage("Retrieving Bias");
  uint16_t code = 0;
  if (device_->GetBias(&code) != kPodOk) return Tell("Unable to retrieve the current bias.", "Message");
  bias1_->ChangeValue(Volts(code));
}

void BiasSetterDAC_2610P_SettingsPanel::ReadBiases() {
  if (!device_) return;
  busy_->SetMessage("Retrieving Biasses");
  uint16_t code1 = 0, code2 = 0;
  uint8_t enabled = 0;
  if (device_->GetBias2(&code1, &code2, &enabled) != kPodOk)
    return Tell("Unable to retrieve the current bias.", "Message");
  bias1_->ChangeValue(Volts(code1));
  bias2_->ChangeValue(Volts(code2));
  enable_->SetValue(enabled == 1);
  OnEnableClicked(enabled == 1);
}

bool BiasSetterDAC_2610P_SettingsPanel::ParseBias(const wxString& text, double* volts) {
  if (!text.Strip(wxString::both).ToCDouble(volts)) {
    Tell("Please check that the value is a number", "Set Bias Error");
    return false;
  }
  const auto narrowed = static_cast<float>(*volts);
  if (!(narrowed > kMinBias && narrowed < kMaxBias)) {
    Tell("Bias value out of range. Must be between 0.0 and 2.1.", "Set Bias Error.");
    return false;
  }
  return true;
}

void BiasSetterDAC_2610P_SettingsPanel::WriteBias() {
  if (!device_) return;
  busy_->SetMessage("Setting Bias");
  double volts = 0;
  if (!ParseBias(bias1_->GetValue(), &volts)) return;
  if (device_->SetBias(BiasSetterDAC_2610P::VoltsToCode(volts)) != kPodOk)
    return Tell("Unable to set the bias.", "Set Bias Error");
  ReadBias();
}

void BiasSetterDAC_2610P_SettingsPanel::WriteBiases() {
  if (!device_) return;
  busy_->SetMessage("Setting Biasses");
  const uint8_t enable = enable_->IsChecked() ? 1 : 0;
  double first = 0, second = 0;
  if (!ParseBias(bias1_->GetValue(), &first) || !ParseBias(bias2_->GetValue(), &second)) return;
  if (device_->SetBias2(BiasSetterDAC_2610P::VoltsToCode(first), BiasSetterDAC_2610P::VoltsToCode(second), enable) !=
      kPodOk)
    return Tell("Unable to set the bias.", "Set Bias Error");
  ReadBiases();
}
