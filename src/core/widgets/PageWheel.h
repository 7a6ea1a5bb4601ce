// The mouse wheel over a page that scrolls (a notebook page, a dialog's
// page): wherever the pointer is over the page, the wheel scrolls it.
//
// GTK gives a turn of the wheel to the innermost window under the pointer:
// a spin control, a choice or a slider there takes it as a change of its
// value, and a scrolled window inside the page with nothing to scroll (a
// device's settings panel) keeps it unused. So while a page can scroll, every
// turn over it scrolls the page and nothing else: a control the page carries
// under a still pointer never takes the next turn, and a setting never
// changes by scrolling. A page that shows whole leaves the wheel to its
// controls, as the toolkit does.
//
// Two kinds of window inside a page keep their turns: a window marked as
// using its own wheel (a plot's drawing, whose wheel belongs to its tools:
// the page does not scroll under it even when the tools leave the turn
// unused), and a list with lines out of its view (it scrolls them itself).
// A plot's axis fields are not marked: they are fields like any other.
//
// GUI thread only.
#pragma once

class wxScrolledWindow;
class wxWindow;

namespace jex::widgets {

// From now on the wheel scrolls `page`, as above; its children made later
// are covered too. Harmless when called again.
void ScrollPageWithWheel(wxScrolledWindow* page);

// `window` and everything inside it keep the wheel (a plot marks its
// drawing, never the fields beside it).
void KeepOwnWheel(wxWindow* window);

// How far one notch of the wheel scrolls `page` along the axis, in units of
// its scroll rate: three lines of ten pixels, at least one unit.
int NotchUnits(const wxScrolledWindow* page, bool vertical);

}  // namespace jex::widgets
