// One device slot of the new-experiment dialog: a list of the attached FTDI
// devices, the "Connected to" label, the Disconnect, Refresh and (optional)
// Upload New Firmware buttons, and the unit the slot holds and owns.
//
// A device is opened for the slot only when the pod on it answers the slot's
// device type at the slot's baud rate; a device that another slot holds, a
// pod of another kind and a device that cannot be opened are refused with a
// message, which the run log gets as well. A refusal leaves the unit held
// before in place, unless the user picked that very device again, which is
// released first. The dialog's own steps around a unit (settings panels,
// yoke) run through the hooks.
//
// The pod is asked and its unit built on the slot's worker (PanelProcedures),
// so the window never waits for it: meanwhile the status line names the
// device being identified and Refresh and Upload New Firmware are disabled.
// Another pick, Disconnect, CancelIdentification and the slot's end drop the
// identification in progress; its answer never arrives.
//
// A line is selected only while the slot holds its device or is asking it:
// a unit let go (Disconnect, the yoke given up, a pick dropped) leaves its
// line unselected, so that one click on the line picks it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

#include "core/pod/PodDevice.h"
#include "devices/PodIdentification.h"

class FTDI_ConnectionSettings;
class PanelProcedures;
class FTDI_USB_ConnectionList;
class wxButton;
class wxSizer;
class wxStaticText;
class wxWindow;

class UnitSlot {
 public:
  // What the slot holds: a unit of that kind, asked and opened at its
  // kind's working rate (PodIdentifier::OpenUnit).
  struct Kind {
    wxString role;  // "5730 acquisition unit": how messages name the slot
    uint16_t type;  // the device type the pod must report
  };
  // The window ids of the slot's controls; uploadId -1: no firmware button.
  struct Ids {
    int list;
    int disconnect;
    int upload;
    int refresh;
  };

  UnitSlot(Kind kind, const PodIdentifier& identifier);
  // Drops an identification in progress and deletes a unit still held
  // without the hooks: the owner calls Release first while the windows the
  // hooks touch still exist.
  ~UnitSlot();
  UnitSlot(const UnitSlot&) = delete;
  UnitSlot& operator=(const UnitSlot&) = delete;

  // Builds the controls in `parent` and fills the list: the row [Disconnect,
  // label] with the status line under it, and the "Connection" box [list
  // 200 x 100, Refresh, Upload].
  void CreateControls(wxWindow* parent, const Ids& ids);
  wxSizer* GetTopRow() const { return topRow_; }
  wxSizer* GetConnectionBox() const { return connectionBox_; }

  // Run with the new unit once it is held, and with the unit before it goes
  // (released or replaced; not when it is handed over).
  std::function<void(PodDevice*)> onAttached;
  std::function<void(PodDevice*)> onReleasing;
  // Run once a pick has ended, with a new unit held or refused.
  std::function<void()> onPicked;

  // What a selection in the list does: starts opening the selected device as
  // this slot's unit on the worker (an identification in progress is
  // dropped first). It is refused at once when one of `others` holds or
  // identifies it, and with a message once the pod is not this slot's kind.
  void Connect(const std::vector<const UnitSlot*>& others);
  // A pod is being identified for the slot.
  bool IsIdentifying() const;
  // Drops the identification in progress, if any: the slot keeps what it
  // held, and the list shows its line (or none) again.
  void CancelIdentification();
  // Drops an identification and deletes the held unit (the Disconnect
  // button); "Not Connected", and no line selected.
  void Release();
  // Hands the held unit to the caller: the list's line is deselected, the
  // buttons disabled and the label says none is held. Null when empty.
  PodDevicePtr<> TakeUnit();
  // Fills the list again with every attached device not yet open.
  void Refresh();

  PodDevice* GetUnit() const { return unit_.get(); }
  // Whether the slot holds, or is identifying, the device with this
  // description and serial number.
  bool Holds(const std::string& description, const std::string& serial) const;
  bool Claims(const std::string& description, const std::string& serial) const;
  const wxString& GetRole() const { return kind_.role; }

  FTDI_USB_ConnectionList* GetList() const { return list_; }
  wxStaticText* GetLabel() const { return label_; }
  wxButton* GetDisconnectButton() const { return disconnect_; }
  wxButton* GetUploadButton() const { return upload_; }
  wxButton* GetRefreshButton() const { return refresh_; }
  wxStaticText* GetStatusLine() const { return status_; }

 private:
  // On the GUI thread, with what the worker found.
  void Finish(const std::string& description, const std::string& serial, PodIdentifier::Opening opening);
  void Hold(const std::string& description, const std::string& serial, PodDevicePtr<> unit);
  // Drops the identification in progress, leaving the list as it is;
  // whether one was in progress.
  bool DropIdentification();
  // Release, leaving the list as it is (a new pick of the line follows).
  void Drop();
  // Null when no other slot holds the device; otherwise what to tell the user.
  wxString HeldElsewhere(const FTDI_ConnectionSettings& settings, const std::vector<const UnitSlot*>& others) const;
  // What to tell the user when the device did not open as this slot's unit.
  wxString Refusal(const wxString& device, const PodIdentifier::Opening& opening) const;
  void Refuse(const wxString& message);
  // Selects the held device's line again, or none.
  void ReselectHeld();
  void EnableButtons(bool holding);

  Kind kind_;
  const PodIdentifier& identifier_;
  PodDevicePtr<> unit_;
  std::string heldDescription_;
  std::string heldSerial_;
  // The device being identified (empty when none).
  std::string askedDescription_;
  std::string askedSerial_;
  FTDI_USB_ConnectionList* list_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxStaticText* label_ = nullptr;
  wxButton* disconnect_ = nullptr;
  wxButton* upload_ = nullptr;
  wxButton* refresh_ = nullptr;
  wxSizer* topRow_ = nullptr;
  wxSizer* connectionBox_ = nullptr;
  // Last: its worker stops before the fields above go.
  std::unique_ptr<PanelProcedures> procedures_;
};
