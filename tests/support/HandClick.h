// Clicks as a hand makes them, through the X server, on a window that may
// just have been shown: the pointer is brought there first and seen to
// arrive (a window just shown may not take a click yet), and the click has
// arrived, its releases included, when it returns.
//
// GUI thread only.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "support/GuiTest.h"
#include "support/ReleasesSeen.h"

namespace jex::test {

// Where the pointer is when it never reached `window`, and what lies there:
// what a failed click needs told.
inline void TellWherePointerIs(wxWindow* window) {
  const wxRect rect = window->GetScreenRect();
  const wxPoint pointer = wxGetMousePosition();
  const wxWindow* under = wxFindWindowAtPoint(pointer);
  std::fprintf(stderr, "The pointer never reached %s (%s at %d,%d, %dx%d): it is at %d,%d over %s.\n",
               window->GetName().utf8_string().c_str(), window->IsShownOnScreen() ? "shown" : "not shown", rect.x,
               rect.y, rect.width, rect.height, pointer.x, pointer.y,
               under ? under->GetName().utf8_string().c_str() : "no window of the program");
}

// Moves the pointer over `at` (client coordinates) and handles events until
// the window has seen it there. A layout still on its way when the pointer
// was moved (a section just opened, on a loaded machine) can put the window
// elsewhere afterwards: the pointer then follows it, as a hand does. `aim`,
// if given, runs before each move (to scroll the window into view).
inline bool BringPointerOver(wxWindow* window, const wxPoint& at, const std::function<void()>& aim = {}) {
  constexpr int kBoundMs = 30000;
  bool arrived = false;
  const auto seen = [&arrived](wxMouseEvent& event) {
    arrived = true;
    event.Skip();
  };
  window->Bind(wxEVT_MOTION, seen);
  window->Bind(wxEVT_ENTER_WINDOW, seen);
  bool moved = true;
  for (wxStopWatch watch; moved && !arrived && watch.Time() < kBoundMs;) {
    if (aim) aim();
    // From a pixel beside the place, so that the pointer moves even when it
    // is there already.
    moved = MovePointerOver(window, at + wxPoint(1, 1)) && MovePointerOver(window, at);
    if (moved)
      PumpUntil([&] { return arrived || wxGetMousePosition() != window->ClientToScreen(at); },
                static_cast<int>(std::max(0L, kBoundMs - watch.Time())));
  }
  window->Unbind(wxEVT_MOTION, seen);
  window->Unbind(wxEVT_ENTER_WINDOW, seen);
  if (!arrived) TellWherePointerIs(window);
  return moved && arrived;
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
