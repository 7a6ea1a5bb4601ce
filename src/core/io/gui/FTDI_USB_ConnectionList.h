// The list box in which the user picks an attached FTDI USB device: one line
// "<description> - <serial number>" per device that is not open (and the one
// its owner holds open), and the settings to open the chosen one with. Only
// a line the user picks is reported (wxEVT_LISTBOX): the toolkit's own
// selection of the first line when the list takes the focus is undone.
#pragma once

#include <memory>
#include <vector>
#include <wx/listbox.h>
#include <wx/thread.h>

#include "core/io/IOConnectionSettings.h"

class FTDI_USB_ConnectionList : public wxListBox {
 public:
  FTDI_USB_ConnectionList(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = 0,
                          const wxValidator& validator = wxDefaultValidator, const wxString& name = "ftdi_usb_listbox");
  ~FTDI_USB_ConnectionList() override;

  // Lists the unopened devices whose description matches the mask; the
  // selected line stays selected when its device is still listed.
  void RefreshList(const wxString& mask = "*");

  // The device the list's owner has open: listed (and selected) however
  // often the list is refreshed, until it is let go (empty strings).
  void SetHeldDevice(const std::string& description, const std::string& serial);

  // Null with no line selected; otherwise the list's own settings (valid until
  // the next call) with the selected device's exact description and serial
  // number as masks and the baud rate last set on them (9,600 at first).
  FTDI_ConnectionSettings* GetSelectedSettings();

  wxString GetLastMask() const { return lastMask_; }

 private:
  void OnFocus(wxFocusEvent& event);
  void OnUserInput(wxEvent& event);
  void OnSelected(wxCommandEvent& event);

  std::vector<std::unique_ptr<FTDI_ConnectionSettings>> found_;
  // Set for the rest of the event being handled: the focus just came, the
  // user pressed a button or a key on the list.
  bool focusing_ = false;
  bool userInput_ = false;
  int selectionBeforeFocus_ = wxNOT_FOUND;
  std::string heldDescription_;
  std::string heldSerial_;
  FTDI_ConnectionSettings selection_;
  wxString lastMask_;
  wxMutex listMutex_;
};
