// Lets the user pick an attached FTDI device, identifies the pod on it,
// shows the pod's settings panel, uploads firmware to it and hands it over.
// The playback dialog uses it to choose the deprivation unit: it asks for
// the device (GetDevice), drops it (Disconnect) or takes it over
// (ReleaseDevice).
//
// Pods are probed at 19,200 baud (the deprivation unit's rate); the device
// built for the answer works at its own class's rate. The panel owns the
// device it holds and deletes it on Disconnect, on a new selection and when
// the panel goes; its settings panel and the boot-load dialog let go of it
// first. A pod is identified and read on the panel's worker
// (PanelProcedures); meanwhile the list and buttons are disabled and the
// status line says so, and a new selection or Disconnect ends it.
#pragma once

#include <memory>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"

#include "devices/PodIdentification.h"

class FTDI_ConnectionSettings;
class FTDI_USB_ConnectionList;
class PodBootloadDialog;
class PodControlPanel;
class PodDevice;
class wxBoxSizer;
class wxButton;
class wxStaticBox;
class wxStaticText;

class PodSelectUSBPanel : public wxPanel {
 public:
  enum { kListId = 0, kDisconnectId = 1, kUploadId = 2, kRefreshId = 3 };
  // The rate pods are probed at.
  static constexpr int kProbeBaudRate = 19200;

  PodSelectUSBPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = "PodSelectUSBPanel");
  // Disconnect: a device still held goes with the panel.
  ~PodSelectUSBPanel() override;

  // The held device (still owned by the panel), or null.
  PodDevice* GetDevice() const { return device_.get(); }
  // Identifies the pod of the list's selection on the worker and then shows
  // its panel; a device held before is deleted first. "Null Pod" when no pod
  // answers. Once a device is shown, the panel raises the change notice
  // (wxEVT_COMMAND_VALUE_CHANGED, its own id), on which a parent may refuse
  // the device with Disconnect.
  void Connect();
  // Drops the shown panel and deletes the held device; the list's line is
  // deselected, so that no line looks picked while no device is held.
  void Disconnect();
  // Hands the held device over to the caller; the panel shows no device
  // afterwards.
  PodDevicePtr<> ReleaseDevice();
  // What "Upload New Firmware" does: the boot-load dialog for the device.
  void UploadFirmware();
  // A pod is being identified.
  bool IsBusy() const { return procedures_.IsBusy(); }
  // The held device's panel waits for it: what the panel sent last may
  // not have reached the device yet (ReleaseDevice would drop it).
  bool IsDevicePanelBusy() const;

  // How identification waits for the pods (tests shorten it).
  PodIdentifier identifier;

  FTDI_USB_ConnectionList* GetList() const { return list_; }
  PodControlPanel* GetDevicePanelForTesting() const { return devicePanel_; }
  PodBootloadDialog* GetBootloadDialogForTesting() const { return bootDialog_; }
  wxStaticText* GetConnectionLabelForTesting() const { return label_; }
  wxButton* GetDisconnectButton() const { return disconnect_; }
  wxButton* GetUploadButton() const { return upload_; }
  wxButton* GetRefreshButton() const { return refresh_; }

 private:
  // Disconnect without deselecting the line (a new pick replaces the device).
  void DropDevice();
  void RemoveDevicePanel();
  void ShowDevicePanel();
  void FitParent();
  void ShowOpened(PodDevicePtr<> device);

  PodDevicePtr<> device_;
  wxStaticText* label_ = nullptr;
  wxButton* disconnect_ = nullptr;
  wxStaticBox* settingsBox_ = nullptr;
  wxBoxSizer* settingsSizer_ = nullptr;
  PodControlPanel* devicePanel_ = nullptr;
  FTDI_ConnectionSettings* selected_ = nullptr;
  FTDI_USB_ConnectionList* list_ = nullptr;
  wxButton* upload_ = nullptr;
  wxButton* refresh_ = nullptr;
  PodBootloadDialog* bootDialog_ = nullptr;

  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "pod-select"};
};
