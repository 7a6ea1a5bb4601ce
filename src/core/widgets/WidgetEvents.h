// The command-event types of the system's own widgets. Each is a toolkit event
// type numbered once, when the program starts. The widgets hand their events
// to their own event handler at once (the parent's handler has run when the
// posting call returns); the event's id is the widget's window id and its
// object the widget. The events carry no value: receivers ask the widget.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <functional>
#include <utility>

// The shared change notice: file pickers, the video control, plot widgets,
// editor panels and wizards post it with their own window id.
wxDECLARE_EVENT(wxEVT_COMMAND_VALUE_CHANGED, wxCommandEvent);
// wxDipSwitch toggled (also when the program sets it).
wxDECLARE_EVENT(wxEVT_COMMAND_DIPSWITCH_TOGGLED, wxCommandEvent);
// wxFloatSpinCtrl committed or stepped.
wxDECLARE_EVENT(wxEVT_COMMAND_FLOATSPIN_UPDATED, wxCommandEvent);
// The pen and brush settings panels changed their pen or brush.
wxDECLARE_EVENT(wxEVT_COMMAND_PEN_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_COMMAND_BRUSH_CHANGED, wxCommandEvent);

// Event-table entries for the types above.
#define EVT_VALUE_CHANGED(id, fn) wx__DECLARE_EVT1(wxEVT_COMMAND_VALUE_CHANGED, id, wxCommandEventHandler(fn))
#define EVT_DIPSWITCH_TOGGLED(id, fn) wx__DECLARE_EVT1(wxEVT_COMMAND_DIPSWITCH_TOGGLED, id, wxCommandEventHandler(fn))
#define EVT_FLOATSPIN_UPDATED(id, fn) wx__DECLARE_EVT1(wxEVT_COMMAND_FLOATSPIN_UPDATED, id, wxCommandEventHandler(fn))
#define EVT_PEN_CHANGED(id, fn) wx__DECLARE_EVT1(wxEVT_COMMAND_PEN_CHANGED, id, wxCommandEventHandler(fn))
#define EVT_BRUSH_CHANGED(id, fn) wx__DECLARE_EVT1(wxEVT_COMMAND_BRUSH_CHANGED, id, wxCommandEventHandler(fn))

namespace jex::widgets {

// Hands a command event of `type` from `window` (its id, itself as object,
// `value` as its int) to the window's own handler and returns when every
// handler up the parent chain has run. Returns whether one handled it.
bool PostChange(wxWindow* window, wxEventType type, int value = 0);

// A control drawn by the program that takes the focus: Space, Return and
// Enter press it as a click does (`press`), and it is drawn again as the
// focus comes and goes, so that its paint shows the focus frame.
void BindPressKeys(wxWindow* window, std::function<void()> press);

// Binds `handler` at `receiver` (a window the event reaches on its way up)
// to the command events of `type` that come from `source` itself: the
// source's own handlers have run first, as with an event table at the
// receiver. The same event from anything else (composite controls reuse
// small ids) passes on up as if nothing were bound.
template <typename Event, typename Handler>
void BindFrom(wxEvtHandler* receiver, const wxEventTypeTag<Event>& type, const wxObject* source, Handler handler) {
  receiver->Bind(type, [source, handler](Event& event) {
    if (event.GetEventObject() != source) {
      event.Skip();
      return;
    }
    handler(event);
  });
}

// The events of `type` that `window` raises itself.
template <typename Event, typename Handler>
void BindOwn(wxWindow* window, const wxEventTypeTag<Event>& type, Handler handler) {
  BindFrom(window, type, window, std::move(handler));
}

}  // namespace jex::widgets
