#include "support/IdlePaint.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>
#include <wx/toplevel.h>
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

namespace {

// The holds that live now (GUI thread only).
std::vector<HeldPaint*>& Holds() {
  static std::vector<HeldPaint*> holds;
  return holds;
}

}  // namespace

HeldPaint::HeldPaint(wxWindow* window) : window_(window) {
  wxEvtHandler::AddFilter(this);
  Holds().push_back(this);
}

HeldPaint::~HeldPaint() {
  wxEvtHandler::RemoveFilter(this);
  Holds().erase(std::find(Holds().begin(), Holds().end(), this));
  // Nothing is left unpainted for what comes after.
  for (wxRegionIterator rect(owed_); rect; ++rect) window_->RefreshRect(rect.GetRect(), false);
}

int HeldPaint::FilterEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_PAINT || event.GetEventObject() != window_) return Event_Skip;
  if (open_) {
    ++letThrough_;
    return Event_Skip;
  }
  // Asked for again as it was: a part the window would have left alone
  // stays as it is.
  owed_.Union(window_->GetUpdateRegion());
  ++held_;
  return Event_Processed;
}

void HeldPaint::Open() {
  open_ = true;
  for (wxRegionIterator rect(owed_); rect; ++rect) window_->RefreshRect(rect.GetRect(), false);
  owed_.Clear();
}

namespace {

// A frame of the top-level window `window` lies in, drawn and waited for;
// the held paints of its windows come in it when `letHeldThrough`.
bool DrawOneFrame(wxWindow* window, bool letHeldThrough) {
  wxWindow* top = wxGetTopLevelParent(window);
  auto* widget = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
  GdkFrameClock* clock = widget ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (!clock) return false;
  struct Frame {
    std::vector<HeldPaint*> opened;
    bool drawn = false;
  } frame;
  if (letHeldThrough)
    for (HeldPaint* hold : Holds())
      if (wxGetTopLevelParent(hold->Window()) == top) frame.opened.push_back(hold);
  // The frame asked for next is the one waited for: the held paints come
  // in it, and only in it.
  for (HeldPaint* hold : frame.opened) hold->Open();
  const auto done = +[](GdkFrameClock*, gpointer data) {
    auto* drawn = static_cast<Frame*>(data);
    drawn->drawn = true;
    for (HeldPaint* hold : drawn->opened) hold->Close();
  };
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(done), &frame);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  // The bound only ends a wait for a frame that never comes.
  const bool came = PumpUntil([&frame] { return frame.drawn; }, 30000);
  g_signal_handler_disconnect(clock, handler);
  for (HeldPaint* hold : frame.opened) hold->Close();
  // What the frame set off (work queued for after it) is done too.
  PumpEvents();
  return came;
}

}  // namespace

bool DrawFrame(wxWindow* window) { return DrawOneFrame(window, true); }

bool DrawFrameKeepingHeld(wxWindow* window) { return DrawOneFrame(window, false); }

bool DrawUntilStill(wxWindow* window, int maxFrames) {
  PaintCounter counter;
  PumpEvents();
  for (int frame = 0; frame < maxFrames; ++frame) {
    counter.Clear();
    if (!DrawFrame(window)) return false;
    if (counter.Count() == 0) break;
  }
  return true;
}

std::string PaintedWhileIdle(wxWindow* top, int idleFrames, int settleFrames) {
  const StillCursors still;
  PaintCounter counter;
  DrawUntilStill(top, settleFrames);
  counter.Clear();
  std::string painted;
  for (int frame = 0; frame < idleFrames; ++frame)
    if (!DrawFrame(top)) painted += "(no frame drawn) ";
  painted += counter.Painted();
  return painted;
}

}  // namespace jex::test
