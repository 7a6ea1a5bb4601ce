// The keyboard focus moves (Tab, Shift+Tab, the arrow keys between
// controls) through every control that can take it at that moment, in the
// order the controls were made in their windows, one stop per control.
//
// GTK moves the focus along a chain each window keeps of its children, and
// wxWidgets builds that chain at idle time from the children as they are
// then: a panel that is disabled or hidden at that moment (a unit's settings
// while the unit is read, or before one is picked) is left out of it. The
// chain is built again only when a child is added or removed or enabled
// itself, not when a window around the panel is enabled again: Tab then
// skipped whole sections, or left the panel for whatever lay outside it. So
// the chains of the window that has the focus are built again from the
// windows as they are when a key that moves the focus is pressed, before
// the toolkit follows them.
//
// A combo box is one stop: its text, not its drop-down button as well (the
// button is no window of ours, so the focus on it showed as none at all).
//
// GUI thread only.
#pragma once

class wxWindow;

namespace jex::widgets {

// From now on, for every top-level window. Harmless when called again.
void KeepTabOrderCurrent();

// Builds the focus chains of `top` and every window in it from the windows
// as they are now (what a key that moves the focus does first).
void BuildTabOrder(wxWindow* top);

}  // namespace jex::widgets
