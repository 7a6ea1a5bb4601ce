// Every kind of mouse event, for a window or handler that takes them all.
#pragma once

#include <wx/event.h>

namespace jex::widgets {

// Binds `handler` at `receiver` to every kind of mouse event: the buttons,
// motion, entering and leaving, the wheel and magnify.
template <typename Handler>
void BindMouse(wxEvtHandler* receiver, Handler handler) {
  for (const wxEventTypeTag<wxMouseEvent>* type :
       {&wxEVT_LEFT_DOWN, &wxEVT_LEFT_UP, &wxEVT_LEFT_DCLICK, &wxEVT_MIDDLE_DOWN, &wxEVT_MIDDLE_UP,
        &wxEVT_MIDDLE_DCLICK, &wxEVT_RIGHT_DOWN, &wxEVT_RIGHT_UP, &wxEVT_RIGHT_DCLICK, &wxEVT_AUX1_DOWN,
        &wxEVT_AUX1_UP, &wxEVT_AUX1_DCLICK, &wxEVT_AUX2_DOWN, &wxEVT_AUX2_UP, &wxEVT_AUX2_DCLICK, &wxEVT_MOTION,
        &wxEVT_LEAVE_WINDOW, &wxEVT_ENTER_WINDOW, &wxEVT_MOUSEWHEEL, &wxEVT_MAGNIFY})
    receiver->Bind(*type, handler);
}

}  // namespace jex::widgets
