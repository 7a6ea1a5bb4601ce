// Clicks as a hand makes them, through the X server, on a window that may
// just have been shown: the pointer is brought there first and seen to
// arrive (a window just shown may not take a click yet), and the click has
// arrived, its releases included, when it returns.
//
// GUI thread only.
#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include "support/GuiTest.h"
#include "support/ReleasesSeen.h"

namespace jex::test {

// Moves the pointer over `at` (client coordinates) and handles events until
// the window has seen it there.
inline bool BringPointerOver(wxWindow* window, const wxPoint& at) {
  bool arrived = false;
  const auto seen = [&arrived](wxMouseEvent& event) {
    arrived = true;
    event.Skip();
  };
  window->Bind(wxEVT_MOTION, seen);
  window->Bind(wxEVT_ENTER_WINDOW, seen);
  // From a pixel beside the place, so that the pointer moves even when it
  // is there already.
  const bool moved = MovePointerOver(window, at + wxPoint(1, 1)) && MovePointerOver(window, at) &&
                     PumpUntil([&arrived] { return arrived; }, 30000);
  window->Unbind(wxEVT_MOTION, seen);
  window->Unbind(wxEVT_ENTER_WINDOW, seen);
  return moved;
}

// A click over `at`, or a double click (`clicks` 2), of `button`: 1 left,
// 2 middle, 3 right.
inline bool ClickByHand(wxWindow* window, const wxPoint& at, int clicks = 1, unsigned button = 1) {
  if (!BringPointerOver(window, at)) return false;
  ReleasesSeen releases(window);
  const bool made = clicks == 2 ? DoubleClickOver(window, at, button) : ClickOver(window, at, button);
  return made && releases.WaitFor(clicks);
}

// The same over the window's middle; false without a window.
inline bool ClickByHand(wxWindow* window, int clicks = 1) {
  if (!window) return false;
  const wxSize size = window->GetClientSize();
  return ClickByHand(window, wxPoint(size.x / 2, size.y / 2), clicks);
}

}  // namespace jex::test
