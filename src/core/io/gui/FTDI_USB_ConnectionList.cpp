#include "core/io/gui/FTDI_USB_ConnectionList.h"

#include "core/io/FTDI_IOConnection.h"

namespace {
wxString LineOf(const FTDI_ConnectionSettings& device) {
  return wxString::FromUTF8(device.GetDescriptionMask()) + " - " + wxString::FromUTF8(device.GetSerialMask());
}
}  // namespace

FTDI_USB_ConnectionList::FTDI_USB_ConnectionList(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                                 const wxSize& size, long style, const wxValidator& validator,
                                                 const wxString& name)
    : wxListBox(parent, id, position, size, 0, nullptr, style, validator, name),
      selection_("", "", 9600, 0),
      lastMask_("*") {}

FTDI_USB_ConnectionList::~FTDI_USB_ConnectionList() = default;

void FTDI_USB_ConnectionList::RefreshList(const wxString& mask) {
  wxMutexLocker lock(listMutex_);
  lastMask_ = mask;
  wxString selected = GetSelection() != wxNOT_FOUND ? GetString(static_cast<unsigned>(GetSelection())) : wxString();
  Clear();
  found_.clear();
  if (FTDI_IOConnection::ListDevices(&found_, mask.utf8_string()) == -1) return;  // appends nothing then
  for (const auto& device : found_) Append(LineOf(*device));
  if (!selected.empty()) {
    int again = FindString(selected, true);
    if (again != wxNOT_FOUND) SetSelection(again);
  }
}

FTDI_ConnectionSettings* FTDI_USB_ConnectionList::GetSelectedSettings() {
  wxMutexLocker lock(listMutex_);
  int line = GetSelection();
  if (line == wxNOT_FOUND || static_cast<size_t>(line) >= found_.size()) return nullptr;
  // From the line's own entry: a description holding " - " must not be split.
  const FTDI_ConnectionSettings& device = *found_[static_cast<size_t>(line)];
  selection_.SetDescriptionMask(device.GetDescriptionMask());
  selection_.SetSerialMask(device.GetSerialMask());
  return &selection_;
}
