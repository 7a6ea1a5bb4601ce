#include "support/IdlePaint.h"

#include <gtk/gtk.h>
#include <wx/window.h>

#include "support/GuiTest.h"

namespace jex::test {

PaintCounter::PaintCounter() { wxEvtHandler::AddFilter(this); }

PaintCounter::~PaintCounter() { wxEvtHandler::RemoveFilter(this); }

int PaintCounter::FilterEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_PAINT) {
    ++count_;
    std::string name = "?";
    if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow)) {
      ++byWindow_[window];
      name = std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_str()) + " \"" +
             std::string(window->GetName().utf8_str()) + "\"";
    }
    ++painted_[name];
  }
  return Event_Skip;
}

std::string PaintCounter::Painted() const {
  std::string text;
  for (const auto& [name, times] : painted_) text += name + " x" + std::to_string(times) + "; ";
  return text;
}

void PaintCounter::Clear() {
  painted_.clear();
  byWindow_.clear();
  count_ = 0;
}

StillCursors::StillCursors() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean blinked = TRUE;
  g_object_get(settings, "gtk-cursor-blink", &blinked, nullptr);
  blinked_ = blinked;
  g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);
}

StillCursors::~StillCursors() {
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", static_cast<gboolean>(blinked_), nullptr);
}

bool DrawFrame(wxWindow* top) {
  auto* widget = static_cast<GtkWidget*>(top->GetHandle());
  GdkFrameClock* clock = widget ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (!clock) return false;
  bool drawn = false;
  const auto done = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(done), &drawn);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  // The bound only ends a wait for a frame that never comes.
  const bool came = PumpUntil([&drawn] { return drawn; }, 30000);
  g_signal_handler_disconnect(clock, handler);
  // What the frame set off (work queued for after it) is done too.
  PumpEvents();
  return came;
}

std::string PaintedWhileIdle(wxWindow* top, int idleFrames, int settleFrames) {
  const StillCursors still;
  PaintCounter counter;
  PumpEvents();
  for (int frame = 0; frame < settleFrames; ++frame) {
    counter.Clear();
    if (!DrawFrame(top)) break;
    if (counter.Count() == 0) break;
  }
  counter.Clear();
  std::string painted;
  for (int frame = 0; frame < idleFrames; ++frame)
    if (!DrawFrame(top)) painted += "(no frame drawn) ";
  painted += counter.Painted();
  return painted;
}

}  // namespace jex::test
