#include "core/widgets/GridTab.h"

#include <wx/grid.h>

namespace jex::widgets {

void LetTabLeaveGrid(wxGrid* grid) {
  grid->SetTabBehaviour(wxGrid::Tab_Leave);
  // The cells' window takes the focus, given or by Tab.
  grid->SetCanFocus(false);
  grid->Bind(wxEVT_GRID_TABBING, [grid](wxGridEvent& event) {
    const bool inCell = grid->GetGridCursorRow() >= 0 && grid->GetGridCursorCol() >= 0;
    if (inCell && !event.ControlDown()) {
      event.Skip();  // the next cell, or out at the row's end
      return;
    }
    grid->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  });
}

}  // namespace jex::widgets
