// The keys that move the keyboard focus (Tab, Shift+Tab), pressed through
// the X server, and where the focus went: each step waits until the focus
// is seen to move, never for a time.
//
// GUI thread only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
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

// Tab (Shift+Tab when `backward`) with the focus on `from`: the window
// that has the focus once it left `from` (null when no window of the
// program has it), or `from` when it stayed there within the bound.
inline wxWindow* FocusAfterTab(wxWindow* from, bool backward, int maxMilliseconds = 10000) {
  const bool pressed = backward ? PressKeys({XK_Shift_L, XK_Tab}) : PressKey(XK_Tab);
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
};

// Each step from its own start: the focus given to `from`, the key, and
// the window it reached.
inline void ExpectTabSteps(std::initializer_list<TabStep> steps) {
  for (const TabStep& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_NE(step.from, nullptr);
    ASSERT_NE(step.to, nullptr);
    ASSERT_TRUE(FocusOn(step.from)) << Describe(step.from) << " does not take the focus";
    wxWindow* reached = FocusAfterTab(step.from, step.backward);
    EXPECT_EQ(reached, step.to) << "reached " << Describe(reached) << ", not " << Describe(step.to);
  }
}

}  // namespace jex::test
