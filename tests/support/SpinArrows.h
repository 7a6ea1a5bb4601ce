// Clicks on a decimal field's arrows as a hand makes them, through the X
// server.
//
// GUI thread only.
#pragma once

#include <wx/gdicmn.h>
#include <wx/spinbutt.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"

namespace jex::test {

// The middle of "+" (direction above 0) or "-" on the field's arrows: GTK
// draws them side by side, "-" on the left.
inline wxPoint ArrowPoint(const wxFloatSpinCtrl* field, int direction) {
  const wxSize size = field->GetSpinButton()->GetClientSize();
  return {direction > 0 ? size.x * 3 / 4 : size.x / 4, size.y / 2};
}

// A click on "+" (direction above 0) or "-"; returns once its release has
// reached the arrows, so that none of the click arrives later. The pointer
// is first brought there and seen to arrive: a page just shown may not take
// a click yet.
inline bool ClickArrow(wxFloatSpinCtrl* field, int direction) {
  return ClickByHand(field->GetSpinButton(), ArrowPoint(field, direction));
}

}  // namespace jex::test
