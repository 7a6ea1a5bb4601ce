// The keys that move the keyboard focus (Tab, Shift+Tab, Ctrl+Tab and
// Ctrl+Shift+Tab), pressed through the X server, and where the focus went:
// each step waits until the focus is seen to move, never for a time.
//
// GUI thread only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>
#include <wx/control.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "support/GuiTest.h"

#include <X11/keysym.h>

namespace jex::test {

// A window as the user knows it, for messages: its class, its label or
// name, and the text it shows.
inline std::string Describe(const wxWindow* window) {
  if (!window) return "no window of the program";
  const wxString label = window->GetLabel();
  std::string described = wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                          (label.empty() ? window->GetName() : label).utf8_string() + "\"";
  if (const auto* text = dynamic_cast<const wxTextEntry*>(window))
    described += " showing \"" + text->GetValue().utf8_string() + "\"";
  return described;
}

// Gives `window` the keyboard focus (its window raised, which gives it the
// keyboard without a window manager) and waits until it has it.
inline bool FocusOn(wxWindow* window) {
  wxGetTopLevelParent(window)->Raise();
  window->SetFocus();
  return PumpUntil([window] { return wxWindow::FindFocus() == window; });
}

// Tab (Shift+Tab when `backward`, with Ctrl as well when `control`) with
// the focus on `from`: the window that has the focus once it left `from`
// (null when no window of the program has it), or `from` when it stayed
// there within the bound.
inline wxWindow* FocusAfterTab(wxWindow* from, bool backward, bool control = false, int maxMilliseconds = 10000) {
  bool pressed = false;
  if (control)
    pressed = backward ? PressKeys({XK_Control_L, XK_Shift_L, XK_Tab}) : PressKeys({XK_Control_L, XK_Tab});
  else
    pressed = backward ? PressKeys({XK_Shift_L, XK_Tab}) : PressKey(XK_Tab);
  if (!pressed) return from;
  PumpUntil([from] { return wxWindow::FindFocus() != from; }, maxMilliseconds);
  return wxWindow::FindFocus();
}

// One press of Tab (or Shift+Tab) and where it must lead.
struct TabStep {
  const char* name;
  wxWindow* from;
  bool backward;  // Shift+Tab
  wxWindow* to;
  bool control = false;  // Ctrl held as well
};

// Each step from its own start: the focus given to `from`, the key, and
// the window it reached.
inline void ExpectTabSteps(std::initializer_list<TabStep> steps) {
  for (const TabStep& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_NE(step.from, nullptr);
    ASSERT_NE(step.to, nullptr);
    ASSERT_TRUE(FocusOn(step.from)) << Describe(step.from) << " does not take the focus";
    wxWindow* reached = FocusAfterTab(step.from, step.backward, step.control);
    EXPECT_EQ(reached, step.to) << "reached " << Describe(reached) << ", not " << Describe(step.to);
  }
}

// A bare container: a panel or plain window, no control, with no control of
// its own that takes the focus (a panel of texts, an empty panel, a
// drawing). Taking the focus, it shows it nowhere unless it draws it
// itself. A grid is none: its cells take the focus.
inline bool IsBareContainer(const wxWindow* window) {
  if (!window || dynamic_cast<const wxControl*>(window)) return false;
  for (const wxWindow* child : window->GetChildren())
    if (child->AcceptsFocusFromKeyboard()) return false;
  return true;
}

// Tab pressed from `from` again and again: every window the focus stopped
// at, in order, until it came back to `from` (the last one then), left the
// program's windows or stayed, or `maxStops` were made.
inline std::vector<wxWindow*> TabRound(wxWindow* from, size_t maxStops = 200) {
  std::vector<wxWindow*> stops;
  if (!FocusOn(from)) return stops;
  wxWindow* at = from;
  while (stops.size() < maxStops) {
    wxWindow* next = FocusAfterTab(at, false);
    if (next == at) break;
    stops.push_back(next);
    if (!next || next == from) break;
    at = next;
  }
  return stops;
}

}  // namespace jex::test
