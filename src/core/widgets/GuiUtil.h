// Small helpers shared by the panels and dialogs.
#pragma once

#include <cstddef>
#include <wx/bitmap.h>

class wxWindow;

// Decodes an image file held in memory (PNG, JPEG, GIF, ...; the type is
// detected from the data unless given) into a bitmap of the screen's depth.
// Data no image handler recognises gives an invalid bitmap, quietly.
wxBitmap GetBitmapFromMemory(const void* data, std::size_t length, wxBitmapType type = wxBITMAP_TYPE_ANY);

// Makes the window and its sizers lay their children out anew: grows it by one
// pixel each way, updates it, and gives it back its size.
void ForceRelayout(wxWindow* window);

// Lays the window's children out anew at the size it has; a window that
// scrolls its sizer's contents first takes their new size as the area it
// scrolls over.
void LayOut(wxWindow* window);

// Lays out, refreshes and updates the window and each of its parents in turn,
// up to and including its top-level window; a parent that scrolls its
// contents first takes their new size as the area it scrolls over.
void RelayoutAncestors(wxWindow* window);

// Lays out each parent of the window in turn, up to its top-level window,
// once the current event is done, and then has the top-level window drawn
// anew; what several windows ask for before then is done once. For a window
// whose size changed while the toolkit laid out or drew.
void RelayoutAncestorsSoon(wxWindow* window);

// Moves `message` (a busy window, for instance) so that its centre lies on the
// centre of `panel`, or of the display when `panel` is null. Does nothing when
// `message` is null.
void CentreOnPanel(wxWindow* panel, wxWindow* message);

// Deletes the object the slot holds, if any, and empties the slot.
template <typename T>
void DeleteAndNull(T*& slot) {
  if (slot) {
    delete slot;
    slot = nullptr;
  }
}
