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

}  // namespace jex::widgets
