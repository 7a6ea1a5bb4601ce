// A toggle button drawn from pictures: the "up" picture while off (the "over"
// one while the pointer is over it), the "down" picture while on, the
// "disabled" one while disabled. A click toggles it and then sends a menu
// command event (wxEVT_MENU) with the button's window id, the button as event
// object and the new state as the event's int (IsChecked()), handled before
// the click returns. SetValue changes the state without sending anything.
// Without pictures it shows a toggle switch drawn by the program.
#pragma once

#include "platform/awx/awxButton.h"

class awxCheckButton : public awxButton {
 public:
  awxCheckButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxBitmap& up = wxNullBitmap,
                 const wxBitmap& over = wxNullBitmap, const wxBitmap& down = wxNullBitmap,
                 const wxBitmap& disabled = wxNullBitmap, long style = wxBORDER_NONE,
                 const wxString& name = "awxCheckButton");

  bool GetValue() const { return on_; }
  void SetValue(bool on);

 protected:
  void OnClick() override;
  Look RestingLook() const override;

 private:
  bool on_ = false;
};
