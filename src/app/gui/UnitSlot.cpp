#include "app/gui/UnitSlot.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "core/io/IOConnectionSettings.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/PodDevice.h"
#include "core/widgets/LabelBox.h"
#include "devices/PodDeviceFactory.h"
#include "devices/PodIdentification.h"
#include "devices/PodKinds.h"
#include "platform/modal/ModalSeam.h"

namespace {

const char* const kNone = "Connected to:  None";
const char* const kNotConnected = "Not Connected";

wxString LineOf(const std::string& description, const std::string& serial) {
  return wxString::FromUTF8(description) + " - " + wxString::FromUTF8(serial);
}

// What a pod of this type is called in a message.
wxString KindName(int type) {
  if (const PodKindDescriptor* kind = FindPodKind(type)) return kind->name;
  return wxString::Format("pod of type %d", type);
}

}  // namespace

UnitSlot::UnitSlot(Kind kind, const PodIdentifier& identifier) : kind_(std::move(kind)), identifier_(identifier) {}

UnitSlot::~UnitSlot() = default;

void UnitSlot::CreateControls(wxWindow* parent, const Ids& ids) {
  disconnect_ = new wxButton(parent, ids.disconnect, "Disconnect");
  label_ = new wxStaticText(parent, wxID_ANY, kNone, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(disconnect_, 0, wxALL, 3);
  top->Add(label_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  topRow_ = top;

  auto* connection = MakeLabelBoxSizer(wxVERTICAL, parent, "Connection");
  wxStaticBox* box = connection->GetStaticBox();
  list_ = new FTDI_USB_ConnectionList(box, ids.list, wxDefaultPosition, wxSize(200, 100), 0, wxDefaultValidator,
                                      "ftdi_usb_listbox");
  refresh_ = new wxButton(box, ids.refresh, "Refresh");
  connection->Add(list_, 1, wxEXPAND | wxALL, 2);
  connection->Add(refresh_, 0, wxEXPAND | wxALL, 2);
  if (ids.upload >= 0) {
    upload_ = new wxButton(box, ids.upload, "Upload New Firmware");
    connection->Add(upload_, 0, wxEXPAND | wxALL, 2);
  }
  connectionBox_ = connection;
  EnableButtons(false);
  Refresh();
}

bool UnitSlot::Holds(const std::string& description, const std::string& serial) const {
  return unit_ && heldDescription_ == description && heldSerial_ == serial;
}

wxString UnitSlot::HeldElsewhere(const FTDI_ConnectionSettings& settings,
                                 const std::vector<const UnitSlot*>& others) const {
  for (const UnitSlot* other : others) {
    if (other && other != this && other->Holds(settings.GetDescriptionMask(), settings.GetSerialMask())) {
      return wxString::Format("%s is already open as the %s.",
                              LineOf(settings.GetDescriptionMask(), settings.GetSerialMask()), other->GetRole());
    }
  }
  return wxString();
}

wxString UnitSlot::Refusal(const wxString& device, const PodIdentifier::Opening& opening) const {
  if (opening.answeredType == PodIdentifier::kNoConnection)
    return wxString::Format("%s cannot be opened: it is in use or no longer attached.", device);
  if (opening.answeredType == 0) {
    return wxString::Format("%s does not answer as a %s at %d baud.", device, kind_.role,
                            PodWorkingBaudRate(kind_.type));
  }
  return wxString::Format("%s is a %s, not a %s.", device, KindName(opening.answeredType), kind_.role);
}

bool UnitSlot::Connect(const std::vector<const UnitSlot*>& others) {
  FTDI_ConnectionSettings* settings = list_->GetSelectedSettings();
  if (!settings) return false;
  const std::string description = settings->GetDescriptionMask();
  const std::string serial = settings->GetSerialMask();
  // The device this slot holds must be closed before it can be asked again.
  if (Holds(description, serial)) Release();
  settings->SetBaudRate(PodWorkingBaudRate(kind_.type));
  const wxString held = HeldElsewhere(*settings, others);
  if (!held.empty()) {
    Refuse(held);
    return false;
  }
  PodIdentifier::Opening opening;
  {
    wxBusyCursor busy;
    opening = identifier_.OpenUnit(kind_.type, *settings);
  }
  if (!opening.device) {
    Refuse(Refusal(LineOf(description, serial), opening));
    return false;
  }
  Release();  // the old unit goes before the new one is shown
  unit_ = std::move(opening.device);
  heldDescription_ = description;
  heldSerial_ = serial;
  list_->SetHeldDevice(description, serial);
  label_->SetLabel("Connected to " + LineOf(description, serial));
  EnableButtons(true);
  if (onAttached) onAttached(unit_.get());
  return true;
}

void UnitSlot::Refuse(const wxString& message) {
  ReselectHeld();
  jex::modal::MessageBox(message, "Message", wxOK | wxCENTRE, list_ ? wxGetTopLevelParent(list_) : nullptr);
}

void UnitSlot::ReselectHeld() {
  const int line = unit_ ? list_->FindString(LineOf(heldDescription_, heldSerial_), true) : wxNOT_FOUND;
  list_->SetSelection(line);
}

void UnitSlot::Release() {
  if (!unit_) return;
  if (onReleasing) onReleasing(unit_.get());
  {
    wxBusyCursor busy;
    unit_.reset();  // closes the connection and joins the unit's threads
  }
  heldDescription_.clear();
  heldSerial_.clear();
  list_->SetHeldDevice("", "");
  EnableButtons(false);
  label_->SetLabel(kNotConnected);
}

PodDevicePtr<> UnitSlot::TakeUnit() {
  if (!unit_) return nullptr;
  list_->SetSelection(wxNOT_FOUND);
  // The unit is the caller's now: the slot says it holds none.
  label_->SetLabel(kNone);
  heldDescription_.clear();
  heldSerial_.clear();
  list_->SetHeldDevice("", "");
  EnableButtons(false);
  return std::move(unit_);
}

void UnitSlot::Refresh() { list_->RefreshList("*"); }

void UnitSlot::EnableButtons(bool holding) {
  disconnect_->Enable(holding);
  if (upload_) upload_->Enable(holding);
}
