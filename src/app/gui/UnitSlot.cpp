#include "app/gui/UnitSlot.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/gui/ExperimentRunLog.h"
#include "core/io/IOConnectionSettings.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/PodDevice.h"
#include "core/pod/gui/PanelProcedures.h"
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

UnitSlot::~UnitSlot() {
  // The worker goes before the unit: nothing it found arrives afterwards.
  procedures_.reset();
}

void UnitSlot::CreateControls(wxWindow* parent, const Ids& ids) {
  procedures_ = std::make_unique<PanelProcedures>(parent, "unit-slot");
  disconnect_ = new wxButton(parent, ids.disconnect, "Disconnect");
  label_ = new wxStaticText(parent, wxID_ANY, kNone, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(disconnect_, 0, wxALL, 3);
  row->Add(label_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 0, wxEXPAND);
  status_ = procedures_->CreateStatusLine(parent);
  top->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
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
  // While a pod is asked, the list is not refilled under the pick and the
  // unit held so far gets no firmware: both would race with its end.
  procedures_->AddRacingWindow(refresh_);
  if (upload_) procedures_->AddRacingWindow(upload_);
  EnableButtons(false);
  Refresh();
}

bool UnitSlot::Holds(const std::string& description, const std::string& serial) const {
  return unit_ && heldDescription_ == description && heldSerial_ == serial;
}

bool UnitSlot::Claims(const std::string& description, const std::string& serial) const {
  return Holds(description, serial) ||
         (IsIdentifying() && askedDescription_ == description && askedSerial_ == serial);
}

bool UnitSlot::IsIdentifying() const { return procedures_ && procedures_->IsBusy(); }

void UnitSlot::CancelIdentification() {
  // The line of the dropped pick shows what is held: one click picks it again.
  if (DropIdentification()) ReselectHeld();
}

bool UnitSlot::DropIdentification() {
  const bool identifying = IsIdentifying();
  if (procedures_) procedures_->Cancel();
  askedDescription_.clear();
  askedSerial_.clear();
  return identifying;
}

wxString UnitSlot::HeldElsewhere(const FTDI_ConnectionSettings& settings,
                                 const std::vector<const UnitSlot*>& others) const {
  for (const UnitSlot* other : others) {
    if (other && other != this && other->Claims(settings.GetDescriptionMask(), settings.GetSerialMask())) {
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

void UnitSlot::Connect(const std::vector<const UnitSlot*>& others) {
  FTDI_ConnectionSettings* settings = list_->GetSelectedSettings();
  if (!settings) return;
  // The last pick counts: the one still being asked is dropped.
  DropIdentification();
  const std::string description = settings->GetDescriptionMask();
  const std::string serial = settings->GetSerialMask();
  // The device this slot holds must be closed before it can be asked again;
  // its line stays picked.
  if (Holds(description, serial)) Drop();
  settings->SetBaudRate(PodWorkingBaudRate(kind_.type));
  const wxString held = HeldElsewhere(*settings, others);
  if (!held.empty()) {
    Refuse(held);
    if (onPicked) onPicked();
    return;
  }
  askedDescription_ = description;
  askedSerial_ = serial;
  // The worker has settings and waits of its own: the list may be refilled
  // and the dialog's waits changed meanwhile.
  const FTDI_ConnectionSettings asked(*settings);
  const PodIdentifier identifier = identifier_;
  const int type = kind_.type;
  struct Found {
    mutable PodIdentifier::Opening opening;
  };
  procedures_->Run<Found>(
      "Identifying " + LineOf(description, serial),
      [asked, identifier, type](const PanelProcedures::Context& context) {
        Found found;
        found.opening = identifier.OpenUnit(type, asked);
        // A dropped pick's unit is closed here, before anyone asks the device again.
        if (context.IsCancelled()) found.opening.device.reset();
        return found;
      },
      [this, description, serial](const Found& found) { Finish(description, serial, std::move(found.opening)); },
      true);
}

void UnitSlot::Finish(const std::string& description, const std::string& serial, PodIdentifier::Opening opening) {
  askedDescription_.clear();
  askedSerial_.clear();
  if (opening.device) {
    Hold(description, serial, std::move(opening.device));
  } else {
    Refuse(Refusal(LineOf(description, serial), opening));
  }
  if (onPicked) onPicked();
}

void UnitSlot::Hold(const std::string& description, const std::string& serial, PodDevicePtr<> unit) {
  // The old unit goes before the new one is shown.
  if (unit_) {
    if (onReleasing) onReleasing(unit_.get());
    unit_.reset();
  }
  unit_ = std::move(unit);
  heldDescription_ = description;
  heldSerial_ = serial;
  list_->SetHeldDevice(description, serial);
  label_->SetLabel("Connected to " + LineOf(description, serial));
  EnableButtons(true);
  if (onAttached) onAttached(unit_.get());
}

void UnitSlot::Refuse(const wxString& message) {
  ReselectHeld();
  // The log says it as the user was told: which line was picked and why it was refused.
  runlog::Write("New Experiment: " + message.utf8_string());
  jex::modal::MessageBox(message, "Message", wxOK | wxCENTRE, list_ ? wxGetTopLevelParent(list_) : nullptr);
}

void UnitSlot::ReselectHeld() {
  const int line = unit_ ? list_->FindString(LineOf(heldDescription_, heldSerial_), true) : wxNOT_FOUND;
  list_->SetSelection(line);
}

void UnitSlot::Release() {
  Drop();
  // With none held, none is selected: a selected line would take no click,
  // and one click on the line picks it again.
  list_->SetSelection(wxNOT_FOUND);
}

void UnitSlot::Drop() {
  DropIdentification();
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
  CancelIdentification();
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
