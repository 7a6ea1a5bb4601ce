// Typing into a spin control (the 5790's reverse times, say) as a hand
// does, through the X server: a click into its text, then keys, each step
// waiting until what it sent has arrived.
//
// GUI thread only.
#pragma once

#include <string>
#include <wx/spinctrl.h>
#include <wx/toplevel.h>

#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/ReleasesSeen.h"

namespace jex::test {

inline std::string TextOf(const wxSpinCtrl* spin) { return spin->GetTextValue().utf8_string(); }

// Over the field's text: GTK draws the arrows right of it, each about as
// wide as the field is high.
inline wxPoint SpinTextPoint(const wxSpinCtrl* spin) {
  const wxSize size = spin->GetClientSize();
  return {(size.x - 2 * size.y) / 2, size.y / 2};
}

// A click into the field's text; returns once it has the focus. Without a
// window manager the window has the keyboard once raised.
inline bool ClickIntoText(wxSpinCtrl* spin) {
  wxGetTopLevelParent(spin)->Raise();
  return ClickByHand(spin, SpinTextPoint(spin)) && PumpUntil([spin] { return wxWindow::FindFocus() == spin; });
}

// A key into `window`, which has the focus; returns once its release came.
inline bool KeyInto(wxWindow* window, unsigned long keysym) {
  ReleasesSeen releases(window);
  return PressKey(keysym) && releases.WaitFor(1);
}

}  // namespace jex::test
