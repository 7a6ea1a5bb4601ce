// The first show of a top-level window. Under a window manager, wxGTK holds
// that show until the manager has told the size of the window's frame, and
// meanwhile has GTK lay the contents out in a window two pixels wide, where
// a menu bar and a tool bar do not fit (GTK complains: "Negative content
// width", "gtk_distribute_natural_allocation"). A window realised beforehand
// is laid out at its own size instead.
#pragma once

class wxTopLevelWindow;

// Shows the window, realised at its own size first.
void ShowAtItsOwnSize(wxTopLevelWindow& window);
