#include "devices/gui/PodSelectUSBPanel.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/PodDevice.h"
#include "core/pod/gui/PodBootloadDialog.h"
#include "core/pod/gui/PodControlPanel.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/gui/PodControlPanelFactory.h"
#include "platform/modal/ModalSeam.h"

namespace {
const char* const kNotConnected = "Connected to:  None";
}

PodSelectUSBPanel::PodSelectUSBPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  disconnect_ = new wxButton(this, kDisconnectId, "Disconnect");
  label_ = new wxStaticText(this, wxID_ANY, kNotConnected, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL,
                            "staticText");
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(disconnect_, 0, wxEXPAND, 0);
  top->Add(label_, 2, wxEXPAND, 0);  // the text itself is centred

  auto* connection = new wxStaticBoxSizer(wxVERTICAL, this, "Connection");
  wxStaticBox* connectionBox = connection->GetStaticBox();
  list_ = new FTDI_USB_ConnectionList(connectionBox, kListId, wxDefaultPosition, wxSize(200, 100), 0,
                                      wxDefaultValidator, "ftdi_usb_listbox");
  upload_ = new wxButton(connectionBox, kUploadId, "Upload New Firmware");
  refresh_ = new wxButton(connectionBox, kRefreshId, "Refresh");
  connection->Add(list_, 0, wxEXPAND, 0);
  connection->Add(upload_, 0, wxEXPAND, 0);
  connection->Add(refresh_, 0, wxEXPAND, 0);

  auto* settings = new wxStaticBoxSizer(wxVERTICAL, this, "Settings");
  settingsBox_ = settings->GetStaticBox();
  settingsSizer_ = new wxBoxSizer(wxHORIZONTAL);
  settings->Add(settingsSizer_, 1, wxEXPAND, 0);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(connection, 0, wxEXPAND, 0);
  bottom->Add(settings, 1, wxEXPAND, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(top, 0, wxEXPAND, 0);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  column->Add(bottom, 1, wxEXPAND, 0);
  SetSizer(column);
  procedures_.AddRacingWindow(refresh_);

  using jex::widgets::BindFrom;
  BindFrom(this, wxEVT_LISTBOX, list_, [this](wxCommandEvent&) { Connect(); });
  BindFrom(this, wxEVT_BUTTON, disconnect_, [this](wxCommandEvent&) { Disconnect(); });
  BindFrom(this, wxEVT_BUTTON, upload_, [this](wxCommandEvent&) { UploadFirmware(); });
  BindFrom(this, wxEVT_BUTTON, refresh_, [this](wxCommandEvent&) { list_->RefreshList("*"); });

  upload_->Disable();
  disconnect_->Disable();
  bootDialog_ = new PodBootloadDialog(this, wxID_ANY, "Bootload Pod Device", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_DIALOG_STYLE, "PodBootloadDialog");
}

PodSelectUSBPanel::~PodSelectUSBPanel() { Disconnect(); }

void PodSelectUSBPanel::Connect() {
  FTDI_ConnectionSettings* settings = list_->GetSelectedSettings();
  if (!settings) return;
  selected_ = settings;
  DropDevice();  // the line just picked stays selected
  label_->SetLabel(wxString::Format("Connected to %s - %s", wxString::FromUTF8(settings->GetDescriptionMask()),
                                    wxString::FromUTF8(settings->GetSerialMask())));
  settings->SetBaudRate(kProbeBaudRate);
  // The list may be refreshed meanwhile: the worker has settings of its own.
  const FTDI_ConnectionSettings probe(*settings);
  const PodIdentifier asking = identifier;
  struct Opened {
    mutable PodDevicePtr<> device;
  };
  procedures_.Run<Opened>(
      "Identifying the pod",
      [probe, asking](const PanelProcedures::Context&) {
        Opened opened;
        opened.device = OpenIdentifiedPod(asking, probe);
        return opened;
      },
      [this](const Opened& opened) { ShowOpened(std::move(opened.device)); }, true);
}

void PodSelectUSBPanel::ShowOpened(PodDevicePtr<> device) {
  if (!device) {
    jex::modal::MessageBox("Null Pod", "Message", wxOK | wxCENTRE, this);
    Disconnect();  // the line no longer looks picked
    return;
  }
  device_ = std::move(device);
  if (selected_) list_->SetHeldDevice(selected_->GetDescriptionMask(), selected_->GetSerialMask());
  upload_->Enable();
  disconnect_->Enable();
  ShowDevicePanel();
  // Last: a receiver of the notice may disconnect the device at once.
  jex::widgets::PostChange(this, wxEVT_COMMAND_VALUE_CHANGED);
}

void PodSelectUSBPanel::ShowDevicePanel() {
  RemoveDevicePanel();
  devicePanel_ = CreatePodControlPanel(settingsBox_, device_.get());
  if (devicePanel_) {
    // A tall panel (a unit's day schedule) would push whatever holds this one
    // past the screen's bottom and be cut there: beyond half the screen's
    // height it scrolls instead, and it takes any further room it is given.
    const wxSize best = devicePanel_->GetBestSize();
    const int display = wxDisplay::GetFromWindow(this);
    const int screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea().height;
    devicePanel_->SetScrollRate(0, 10);
    devicePanel_->SetMinSize(wxSize(best.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, devicePanel_),
                                    std::min(best.y, std::max(100, screen / 2))));
    // The wheel over it scrolls it, whatever control it passes: a control
    // the turn brought under the pointer would send its setting at once.
    jex::widgets::ScrollPageWithWheel(devicePanel_);
    settingsSizer_->Add(devicePanel_, 0, wxEXPAND, 0);
  }
  Layout();
  FitParent();
}

void PodSelectUSBPanel::RemoveDevicePanel() {
  if (!devicePanel_) return;
  settingsSizer_->Detach(devicePanel_);
  devicePanel_->Destroy();  // its destructor lets go of the device
  devicePanel_ = nullptr;
  Fit();
  FitParent();
}

void PodSelectUSBPanel::Disconnect() {
  DropDevice();
  // A selected line says "this one is held": with none held, none is selected.
  list_->SetSelection(wxNOT_FOUND);
}

void PodSelectUSBPanel::DropDevice() {
  procedures_.Cancel();  // a pod being identified is dropped
  label_->SetLabel(kNotConnected);
  list_->SetHeldDevice("", "");
  RemoveDevicePanel();
  if (device_) {
    bootDialog_->SetDevice(nullptr);
    device_.reset();
    upload_->Disable();
    disconnect_->Disable();
  }
  FitParent();
}

PodDevicePtr<> PodSelectUSBPanel::ReleaseDevice() {
  procedures_.Cancel();
  label_->SetLabel(kNotConnected);
  list_->SetHeldDevice("", "");
  list_->SetSelection(wxNOT_FOUND);
  RemoveDevicePanel();
  list_->RefreshList("*");
  bootDialog_->SetDevice(nullptr);
  upload_->Disable();
  disconnect_->Disable();
  return std::move(device_);
}

bool PodSelectUSBPanel::IsDevicePanelBusy() const { return devicePanel_ && devicePanel_->IsBusy(); }

void PodSelectUSBPanel::UploadFirmware() {
  if (device_) bootDialog_->ShowModalFor(device_.get());
}

void PodSelectUSBPanel::FitParent() {
  if (GetParent()) GetParent()->Fit();
}
