// Clicks on a decimal field's arrows as a hand makes them, through the X
// server.
//
// GUI thread only.
#pragma once

#include <wx/gdicmn.h>
#include <wx/spinbutt.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "support/GuiTest.h"
#include "support/ReleasesSeen.h"

namespace jex::test {

// The middle of "+" (direction above 0) or "-" on the field's arrows: GTK
// draws them side by side, "-" on the left.
inline wxPoint ArrowPoint(const wxFloatSpinCtrl* field, int direction) {
  const wxSize size = field->GetSpinButton()->GetClientSize();
  return {direction > 0 ? size.x * 3 / 4 : size.x / 4, size.y / 2};
}

// Brings the pointer over "+" (direction above 0) or "-" and waits until
// the arrows report it there: on a page just shown or laid out they may not
// yet lie where the program has put them.
inline bool PointAtArrow(wxFloatSpinCtrl* field, int direction) {
  wxSpinButton* arrows = field->GetSpinButton();
  const wxPoint at = ArrowPoint(field, direction);
  bool arrived = false;
  const auto seen = [&arrived](wxMouseEvent& event) {
    arrived = true;
    event.Skip();
  };
  arrows->Bind(wxEVT_MOTION, seen);
  arrows->Bind(wxEVT_ENTER_WINDOW, seen);
  // From a pixel beside the place, so that the pointer moves even when it
  // is there already.
  const bool moved = MovePointerOver(arrows, at + wxPoint(1, 1)) && MovePointerOver(arrows, at) &&
                     PumpUntil([&arrived] { return arrived; }, 30000);
  arrows->Unbind(wxEVT_MOTION, seen);
  arrows->Unbind(wxEVT_ENTER_WINDOW, seen);
  return moved;
}

// A click on "+" (direction above 0) or "-"; returns once its release has
// reached the arrows, so that none of the click arrives later. The pointer
// is first brought there and seen to arrive: a page just shown may not take
// a click yet.
inline bool ClickArrow(wxFloatSpinCtrl* field, int direction) {
  if (!PointAtArrow(field, direction)) return false;
  wxSpinButton* arrows = field->GetSpinButton();
  ReleasesSeen releases(arrows);
  return ClickOver(arrows, ArrowPoint(field, direction)) && releases.WaitFor(1);
}

}  // namespace jex::test
