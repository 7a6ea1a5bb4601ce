/*
 * Drives a bias setter's head stage from a settings panel. When a device is attached, the panel
 * asks for the head stage's type, picks the one- or two-channel layout from the answer, and then
 * reads the bias codes, which it shows in volts. Every device exchange goes through RunShown: it
 * shows the working message and hands the call to procedures_, which runs it and passes the result
 * to a completion lambda, and the onBusyChanged hook hides the message once procedures_ goes idle.
 * Writes parse the text fields into volts, convert them to codes and, when the device accepts
 * them, read back so the fields show what the unit holds.
 */
#include "devices/preamp/gui/BiasSetterDAC_2610P_SettingsPanel.h"

#include <initializer_list>
#include <optional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/pod/PodEvent.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetEvents.h"
#include "core/widgets/WorkingMessage.h"
#include "devices/preamp/BiasSetterDAC_2610P.h"
#include "platform/modal/ModalSeam.h"

namespace {

// Appended to both type-lookup failure messages, so the user knows to pick the channel count in
// the combo box by hand.
const char* const kTypeHelp = "Select number of channels manually.\n1 for 2610 and 2 for 2620 and 2640's.";

// Every failure in this panel is reported through this OK-only, centred message box.
void Tell(const wxString& message, const wxString& caption) {
  jex::modal::MessageBox(message, caption, wxOK | wxCENTRE);
}

// Formats a device code as volts with %f, so the field always shows six decimals, e.g. 1.5 V reads
// 1.500000.
wxString Volts(uint16_t code) {
  return wxString::Format("%f", static_cast<double>(BiasSetterDAC_2610P::CodeToVolts(code)));
}

}  // namespace

BiasSetterDAC_2610P_SettingsPanel::BiasSetterDAC_2610P_SettingsPanel(wxWindow* parent, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  busy_ = new wxWorkingMessage("", this, wxID_ANY, "", "wxWorkingMessage");
  CreateControls();
  // Starts with no device: any procedure is cancelled and every control is disabled.
  SetDevice(nullptr);
  // Until a type is read, the two-channel row is shown and the single Set button is hidden, even
  // though the combo box reads Unknown.
  ShowTwoChannels(true);
}

// Detaching cancels any procedure still running before the panel's members are destroyed.
BiasSetterDAC_2610P_SettingsPanel::~BiasSetterDAC_2610P_SettingsPanel() { SetDevice(nullptr); }

void BiasSetterDAC_2610P_SettingsPanel::CreateControls() {
  // Each row has four columns: a spacer or the Enable box, a label, the value field and a button.
  // Column 2, the field, takes any extra width.
  auto* grid = new wxFlexGridSizer(4, 0, 0);
  grid->AddGrowableCol(2);
  const int centred = wxALIGN_CENTER | wxALL;
  const int field = wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL;

  grid->AddStretchSpacer(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Brindo Type:"), 0, centred, 2);
  const wxString types[] = {"Unknown", "1 Channel", "2 Channel"};
  // The item order matters: index 0 is Unknown, 1 is a single channel and 2 is two channels, as
  // OnChannelsSelected and ReadDeviceType assume.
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
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  column->Add(grid, 1, wxEXPAND);
  SetSizer(column);
  for (wxWindow* window : std::initializer_list<wxWindow*>{getType_, setOne_, setTwo_})
    procedures_.AddRacingWindow(window);
  // All five controls route through OnCommand, which dispatches on the window id each was created
  // with.
  const auto onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
  for (wxWindow* button : std::initializer_list<wxWindow*>{getType_, setOne_, setTwo_})
    jex::widgets::BindFrom(this, wxEVT_BUTTON, button, onCommand);
  jex::widgets::BindFrom(this, wxEVT_COMBOBOX, channels_, onCommand);
  jex::widgets::BindFrom(this, wxEVT_CHECKBOX, enable_, onCommand);
  // The working message stands over the panel while the unit is asked.
  procedures_.onBusyChanged = [this](bool busy) {
    // Showing is done by Busy before each run; this hook only hides the message once procedures_
    // reports it has gone idle.
    if (!busy) busy_->Hide();
  };
}

void BiasSetterDAC_2610P_SettingsPanel::SetDevice(BiasSetterDAC_2610P* device) {
  // Any running procedure is cancelled before device_ is replaced; each run already holds its own
  // copy of the pointer it started with.
  procedures_.Cancel();
  device_ = device;
  if (device_) device_->UseWorkingLink();
  for (wxWindow* control : std::initializer_list<wxWindow*>{channels_, getType_, biasLabel_, bias1_, setOne_, enable_,
                                                            bias2Label_, bias2_, setTwo_})
    control->Enable(device_ != nullptr);
  // The blanket enable above also enabled Bias 2. This puts its field and label back in step with
  // the Enable box, e.g. leaves them disabled when the box is unchecked.
  OnEnableClicked(enable_->IsChecked());
  // Without a device or an open connection there is nothing to ask, so the type is not read.
  if (!device_ || !device_->GetConnection()) return;
  ReadDeviceType();
}

template <typename Result>
void BiasSetterDAC_2610P_SettingsPanel::RunShown(const wxString& text, std::function<Result(BiasSetterDAC_2610P&)> call,
                                                 std::function<void(const Result&)> done) {
  // With no device nothing runs and the working message is not shown.
  if (!device_) return;
  // The worker calls through this copy, not device_, so a later SetDevice cannot swap the device
  // under a running call.
  BiasSetterDAC_2610P* attached = device_;
  // The message is shown before Run; onBusyChanged hides it when procedures_ goes idle.
  Busy(text);
  procedures_.Run<Result>(
      text, [attached, call = std::move(call)](const PanelProcedures::Context&) { return call(*attached); },
      std::move(done), true);
}

void BiasSetterDAC_2610P_SettingsPanel::Busy(const wxString& text) {
  CentreOnPanel(GetParent(), busy_);
  busy_->SetMessage(text);
  busy_->Show();
}

void BiasSetterDAC_2610P_SettingsPanel::OnCommand(wxCommandEvent& event) {
  // Dispatches on the id set at creation; any other id does nothing.
  switch (event.GetId()) {
    case kSetOneId: WriteBias(); break;
    case kSetTwoId: WriteBiases(); break;
    case kGetTypeId: ReadDeviceType(); break;
    case kChannelsId: OnChannelsSelected(); break;
    case kEnableId: OnEnableClicked(enable_->IsChecked()); break;
    default: break;
  }
}

void BiasSetterDAC_2610P_SettingsPanel::ShowTwoChannels(bool two) {
  // In the two-channel layout, the Enable box, the second bias row and its Set button (which
  // writes both biases) are shown, and the single-channel Set button is hidden. The one-channel
  // layout is the reverse.
  for (wxWindow* control : std::initializer_list<wxWindow*>{enable_, bias2Label_, bias2_, setTwo_}) control->Show(two);
  setOne_->Show(!two);
  Layout();
}

void BiasSetterDAC_2610P_SettingsPanel::OnChannelsSelected() {
  const int item = channels_->GetSelection();
  // A selection of -1 means nothing is selected, and the layout is left as it is.
  if (item < 0) return;
  // Only index 2 (2 Channel) shows the second row; both Unknown (0) and 1 Channel (1) give the
  // single-channel layout.
  ShowTwoChannels(item == 2);
}

void BiasSetterDAC_2610P_SettingsPanel::OnEnableClicked(bool enabled) {
  // Only the second field and its label follow the box. WriteBiases still sends the box's state as
  // the enable flag.
  bias2_->Enable(enabled);
  bias2Label_->Enable(enabled);
}

void BiasSetterDAC_2610P_SettingsPanel::ReadDeviceType() {
  RunShown<std::optional<uint8_t>>(
      "Retrieving Device Type",
      [](BiasSetterDAC_2610P& device) -> std::optional<uint8_t> {
        uint8_t type = 0;
        if (device.GetHeadStageType(&type) != kPodOk) return std::nullopt;
        return type;
      },
      [this](const std::optional<uint8_t>& type) {
        // Any failed query arrives as nullopt: the combo box goes back to Unknown and the user is
        // asked to choose manually.
        if (!type) {
          channels_->SetSelection(0);
          Tell(wxString("Unable to retreive device type from 2610P.\n") + kTypeHelp, "Message");
          return;
        }
        // The classified type picks both the layout and the follow-up read: one code for a single
        // channel, or two codes plus the enable flag for two.
        switch (BiasSetterDAC_2610P::ClassifyHeadStage(*type)) {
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
          // Unknown types fall back to the single-channel layout and no bias is read.
          case BiasSetterDAC_2610P::HeadStage::kUnknown:
            channels_->SetSelection(0);
            ShowTwoChannels(false);
            Tell(wxString("Unknown device type.\n") + kTypeHelp, "Message");
            break;
        }
      });
}

void BiasSetterDAC_2610P_SettingsPanel::ReadBias() {
  RunShown<std::optional<uint16_t>>(
      "Retrieving Bias",
      [](BiasSetterDAC_2610P& device) -> std::optional<uint16_t> {
        uint16_t code = 0;
        if (device.GetBias(&code) != kPodOk) return std::nullopt;
        return code;
      },
      [this](const std::optional<uint16_t>& code) {
        // A failed read leaves the field's previous text. ChangeValue updates the field without
        // raising a text event.
        if (!code) return Tell("Unable to retrieve the current bias.", "Message");
        bias1_->ChangeValue(Volts(*code));
      });
}

void BiasSetterDAC_2610P_SettingsPanel::ReadBiases() {
  // Carries everything the two-channel read returns to the completion lambda. read records whether
  // the call succeeded; otherwise the codes stay 0.
  struct Biases {
    bool read = false;
    uint16_t code1 = 0, code2 = 0;
    uint8_t enabled = 0;
  };
  RunShown<Biases>(
      "Retrieving Biasses",
      [](BiasSetterDAC_2610P& device) {
        Biases biases;
        biases.read = device.GetBias2(&biases.code1, &biases.code2, &biases.enabled) == kPodOk;
        return biases;
      },
      [this](const Biases& biases) {
        if (!biases.read) return Tell("Unable to retrieve the current bias.", "Message");
        bias1_->ChangeValue(Volts(biases.code1));
        bias2_->ChangeValue(Volts(biases.code2));
        // Only the value 1 counts as enabled; 0 or any other byte leaves the box unchecked.
        // OnEnableClicked is called directly because setting the box does not raise its event.
        enable_->SetValue(biases.enabled == 1);
        OnEnableClicked(biases.enabled == 1);
      });
}

bool BiasSetterDAC_2610P_SettingsPanel::ParseBias(const wxString& text, double* volts) {
  // Strip returns a trimmed copy. ToCDouble parses with the C locale, so the dot is the decimal
  // separator whatever the user's locale, and " 1.5 " parses as 1.5.
  if (!text.Strip(wxString::both).ToCDouble(volts)) {
    Tell("Please check that the value is a number", "Set Bias Error");
    return false;
  }
  // The check compares the float value against float limits, with both ends excluded: "2.1"
  // narrows to exactly kMaxBias and is rejected, "0" is rejected, and "2.09" is accepted.
  const auto narrowed = static_cast<float>(*volts);
  if (!(narrowed > kMinBias && narrowed < kMaxBias)) {
    Tell("Bias value out of range. Must be between 0.0 and 2.1.", "Set Bias Error.");
    return false;
  }
  return true;
}

void BiasSetterDAC_2610P_SettingsPanel::WriteBias() {
  if (!device_) return;
  double volts = 0;
  if (!ParseBias(bias1_->GetValue(), &volts)) return;
  const uint16_t code = BiasSetterDAC_2610P::VoltsToCode(volts);
  RunShown<PodResult>(
      "Setting Bias", [code](BiasSetterDAC_2610P& device) { return device.SetBias(code); },
      [this](const PodResult& result) {
        if (result != kPodOk) return Tell("Unable to set the bias.", "Set Bias Error");
        // After a successful write, the bias is read back so the field shows the device's value
        // rather than what was typed.
        ReadBias();
      });
}

void BiasSetterDAC_2610P_SettingsPanel::WriteBiases() {
  if (!device_) return;
  // The enable flag is taken from the box at click time and sent as 1 or 0 along with both codes.
  const uint8_t enable = enable_->IsChecked() ? 1 : 0;
  double first = 0, second = 0;
  // If the first field fails, the second is not parsed, so the user sees one message at a time.
  // Nothing is sent unless both fields pass.
  if (!ParseBias(bias1_->GetValue(), &first) || !ParseBias(bias2_->GetValue(), &second)) return;
  const uint16_t code1 = BiasSetterDAC_2610P::VoltsToCode(first), code2 = BiasSetterDAC_2610P::VoltsToCode(second);
  RunShown<PodResult>(
      "Setting Biasses",
      [code1, code2, enable](BiasSetterDAC_2610P& device) { return device.SetBias2(code1, code2, enable); },
      [this](const PodResult& result) {
        if (result != kPodOk) return Tell("Unable to set the bias.", "Set Bias Error");
        // After a successful write, both values and the flag are read back.
        ReadBiases();
      });
}
