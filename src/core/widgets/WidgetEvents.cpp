/*
 * Defines the widgets' command-event types and two helpers: one sends an event at once through a
 * window's own handler, the other turns keys and focus changes into presses and repaints.
 */
#include "core/widgets/WidgetEvents.h"

#include <wx/window.h>

wxDEFINE_EVENT(wxEVT_COMMAND_VALUE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_COMMAND_DIPSWITCH_TOGGLED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_COMMAND_FLOATSPIN_UPDATED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_COMMAND_PEN_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_COMMAND_BRUSH_CHANGED, wxCommandEvent);

namespace jex::widgets {

bool PostChange(wxWindow* window, wxEventType type, int value) {
  wxCommandEvent event(type, window->GetId());
  event.SetEventObject(window);
  event.SetInt(value);
  return window->GetEventHandler()->ProcessEvent(event);
}

void BindPressKeys(wxWindow* window, std::function<void()> press) {
  window->Bind(wxEVT_KEY_DOWN, [press = std::move(press)](wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_SPACE:
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER: press(); break;
      // Other keys are skipped so that Tab, arrows and typing still get their default handling.
      default: event.Skip();
    }
  });
  for (const wxEventTypeTag<wxFocusEvent>* focus : {&wxEVT_SET_FOCUS, &wxEVT_KILL_FOCUS}) {
    window->Bind(*focus, [window](wxFocusEvent& event) {
      window->Refresh();
      // Skipped so that the default focus handling still runs after the repaint is queued.
      event.Skip();
    });
  }
}

}  // namespace jex::widgets
