/*
 * Fills the list box from the FTDI device scan and keeps found_ in the same order as its lines, so
 * a selected index picks its entry in GetSelectedSettings. RefreshList, SetHeldDevice and
 * GetSelectedSettings share found_ and the held strings under listMutex_. The focus and input
 * handlers raise flags that CallAfter lowers once the current event is done, and OnSelected reads
 * them to tell the toolkit's own selection from a user's pick.
 */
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
      lastMask_("*") {
  Bind(wxEVT_SET_FOCUS, &FTDI_USB_ConnectionList::OnFocus, this);
  Bind(wxEVT_LEFT_DOWN, &FTDI_USB_ConnectionList::OnUserInput, this);
  Bind(wxEVT_KEY_DOWN, &FTDI_USB_ConnectionList::OnUserInput, this);
  Bind(wxEVT_LISTBOX, &FTDI_USB_ConnectionList::OnSelected, this);
}

FTDI_USB_ConnectionList::~FTDI_USB_ConnectionList() = default;

void FTDI_USB_ConnectionList::RefreshList(const wxString& mask) {
  wxMutexLocker lock(listMutex_);
  lastMask_ = mask;
  // The selected line's text is kept before Clear so that it can be found again by text after the
  // rebuild.
  wxString selected = GetSelection() != wxNOT_FOUND ? GetString(static_cast<unsigned>(GetSelection())) : wxString();
  Clear();
  found_.clear();
  if (FTDI_IOConnection::ListDevices(&found_, mask.utf8_string()) == -1) return;  // appends nothing then
  // Open, the held device is not found; it is listed all the same.
  if (!heldSerial_.empty() || !heldDescription_.empty()) {
    auto held = std::make_unique<FTDI_ConnectionSettings>(heldDescription_, heldSerial_, 9600, 0);
    const wxString line = LineOf(*held);
    bool listed = false;
    // Compared by the shown line, so a held device that the scan already lists is not added twice.
    for (const auto& device : found_) listed = listed || LineOf(*device) == line;
    if (!listed) found_.push_back(std::move(held));
    // The held device's line wins over whichever line was selected before.
    selected = line;
  }
  // Appended in found_'s order, so line n is found_[n].
  for (const auto& device : found_) Append(LineOf(*device));
  if (!selected.empty()) {
    int again = FindString(selected, true);
    if (again != wxNOT_FOUND) SetSelection(again);
  }
}

void FTDI_USB_ConnectionList::OnFocus(wxFocusEvent& event) {
  focusing_ = true;
  selectionBeforeFocus_ = GetSelection();
  // Lowered by a later call from the event loop, so a selection the toolkit makes as the focus
  // arrives still sees the flag set.
  CallAfter([this] { focusing_ = false; });
  event.Skip();
}

void FTDI_USB_ConnectionList::OnUserInput(wxEvent& event) {
  userInput_ = true;
  CallAfter([this] { userInput_ = false; });
  event.Skip();
}

void FTDI_USB_ConnectionList::OnSelected(wxCommandEvent& event) {
  // Taking the focus, the toolkit selects the first line by itself: that is
  // no pick, so it is undone and the owner does not hear of it.
  if (focusing_ && !userInput_) {
    // selectionBeforeFocus_ may be wxNOT_FOUND, which leaves no line selected.
    SetSelection(selectionBeforeFocus_);
    // Without Skip the event goes no further, so the owner never sees it.
    return;
  }
  event.Skip();
}

void FTDI_USB_ConnectionList::SetHeldDevice(const std::string& description, const std::string& serial) {
  wxMutexLocker lock(listMutex_);
  heldDescription_ = description;
  heldSerial_ = serial;
}

FTDI_ConnectionSettings* FTDI_USB_ConnectionList::GetSelectedSettings() {
  wxMutexLocker lock(listMutex_);
  int line = GetSelection();
  if (line == wxNOT_FOUND || static_cast<size_t>(line) >= found_.size()) return nullptr;
  // From the line's own entry: a description holding " - " must not be split.
  const FTDI_ConnectionSettings& device = *found_[static_cast<size_t>(line)];
  selection_.SetDescriptionMask(device.GetDescriptionMask());
  selection_.SetSerialMask(device.GetSerialMask());
  // The same member each time, so the next call overwrites what an earlier caller holds.
  return &selection_;
}
