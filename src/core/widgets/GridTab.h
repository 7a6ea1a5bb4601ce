// Tab in a grid that wants its keys (made with wxWANTS_CHARS): the toolkit's
// own handling moves between cells and keeps the focus in the grid for
// ever, even in a grid without rows. With this, Tab goes along the current
// row's cells and leaves the grid after the row's last one (Shift+Tab before
// its first); it leaves a grid without a current cell (an empty one) at
// once; Ctrl+Tab and Ctrl+Shift+Tab leave the grid from any cell. The grid
// is one stop: its cells, not the window around them as well, which took a
// press of its own and showed the focus nowhere.
//
// GUI thread only.
#pragma once

class wxGrid;

namespace jex::widgets {

void LetTabLeaveGrid(wxGrid* grid);

}  // namespace jex::widgets
