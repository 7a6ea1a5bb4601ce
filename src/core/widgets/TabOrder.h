// The keyboard focus moves (Tab, Shift+Tab, the arrow keys between
// controls) through every control that can take it at that moment, in the
// order the controls stand in their windows (the order they were made in,
// unless moved with MoveBeforeInTabOrder or MoveAfterInTabOrder; a notebook
// of AUI tabs puts each strip of tabs before its pages), one stop per
// control.
//
// GTK moves the focus along a chain each window keeps of its children, and
// wxWidgets builds that chain at idle time from the children as they are
// then: a panel that is disabled or hidden at that moment (a unit's settings
// while the unit is read, or before one is picked) is left out of it. The
// chain is built again only when a child is added or removed or enabled
// itself, not when a window around the panel is enabled again: Tab then
// skipped whole sections, or left the panel for whatever lay outside it. So
// when a key that moves the focus is pressed in a top-level window, the
// chains of every window in it are built again from the windows as they are
// then, before the toolkit follows them.
//
// A combo box is one stop: its text, not its drop-down button as well (the
// button is no window of ours, so the focus on it showed as none at all).
//
// GUI thread only.
#pragma once

namespace jex::widgets {

// From now on, for every top-level window. Harmless when called again.
void KeepTabOrderCurrent();

}  // namespace jex::widgets
