#include "core/widgets/PageWheel.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>
#include <wx/event.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace jex::widgets {
namespace {

// One line of a wheel's turn, and the lines of one notch.
constexpr int kWheelLinePixels = 10;
constexpr int kLinesPerNotch = 3;
constexpr int kNotch = 120;  // a notch's rotation

using Marked = std::vector<wxWeakRef<wxWindow>>;

Marked& Pages() {
  static Marked pages;
  return pages;
}

Marked& OwnWheels() {
  static Marked windows;
  return windows;
}

bool Holds(const Marked& marked, const wxWindow* window) {
  return std::any_of(marked.begin(), marked.end(), [window](const wxWeakRef<wxWindow>& w) { return w == window; });
}

void Mark(Marked& marked, wxWindow* window) {
  std::erase_if(marked, [](const wxWeakRef<wxWindow>& w) { return !w; });
  if (!Holds(marked, window)) marked.emplace_back(window);
}

bool IsWithin(const wxWindow* window, const wxWindow* outer) {
  for (const wxWindow* w = window; w; w = w->IsTopLevel() ? nullptr : w->GetParent())
    if (w == outer) return true;
  return false;
}

// The innermost shown window at `screen` inside `window` (itself when no
// child of it is there).
wxWindow* InnermostAt(wxWindow* window, const wxPoint& screen) {
  for (;;) {
    wxWindow* inner = nullptr;
    for (wxWindow* child : window->GetChildren())
      if (!child->IsTopLevel() && child->IsShown() && child->GetScreenRect().Contains(screen)) inner = child;
    if (!inner) return window;
    window = inner;
  }
}

// A list scrolls its own lines while some are out of its view.
bool ScrollsItsOwnLines(const wxWindow* window) {
  const auto* list = dynamic_cast<const wxListBox*>(window);
  return list && list->GetCountPerPage() > 0 && static_cast<int>(list->GetCount()) > list->GetCountPerPage();
}

// Whether the page has more to show along that axis than its view holds.
bool CanScroll(wxScrolledWindow* page, bool vertical) {
  int unitX = 0, unitY = 0;
  page->GetScrollPixelsPerUnit(&unitX, &unitY);
  const wxSize all = page->GetVirtualSize(), shown = page->GetClientSize();
  return vertical ? unitY > 0 && all.y > shown.y : unitX > 0 && all.x > shown.x;
}

// A turn `rotation` along the axis (notches of kNotch; positive: up, or right).
void ScrollBy(wxScrolledWindow* page, bool vertical, int rotation) {
  if (!CanScroll(page, vertical)) return;
  int units = rotation * NotchUnits(page, vertical) / kNotch;
  if (units == 0 && rotation != 0) units = rotation > 0 ? 1 : -1;
  const wxPoint start = page->GetViewStart();
  if (vertical)
    page->Scroll(-1, std::max(start.y - units, 0));
  else
    page->Scroll(std::max(start.x + units, 0), -1);
}

// Who takes a turn over `under` that has reached `reached` (the window
// under the pointer, or one around it the turn went on to).
struct Taker {
  wxScrolledWindow* page = nullptr;  // the page scrolls
  bool window = false;               // a window that keeps its wheel, inside `reached`
  bool nobody = false;               // one that keeps its wheel left it unused
};

Taker WhoTakes(wxWindow* under, const wxWindow* reached) {
  Taker taker;
  // The innermost page around it that scrolls; none: the toolkit's way.
  for (wxWindow* w = under; w && !taker.page; w = w->IsTopLevel() ? nullptr : w->GetParent()) {
    auto* scrolled = dynamic_cast<wxScrolledWindow*>(w);
    if (scrolled && Holds(Pages(), w) && (CanScroll(scrolled, true) || CanScroll(scrolled, false))) taker.page = scrolled;
  }
  if (!taker.page) return taker;
  for (wxWindow* w = under; w && w != taker.page; w = w->GetParent()) {
    if (Holds(OwnWheels(), w) || ScrollsItsOwnLines(w)) {
      (IsWithin(reached, w) ? taker.window : taker.nobody) = true;
      taker.page = nullptr;
      break;
    }
  }
  return taker;
}

// Sees every turn of the wheel that reaches a window before the window does.
class PageWheelFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_CREATE) GuardComboBox(static_cast<wxWindowCreateEvent&>(event).GetWindow());
    if (event.GetEventType() != wxEVT_MOUSEWHEEL) return Event_Skip;
    auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!target) return Event_Skip;
    // The turn reaches the window under the pointer (or, when that one is
    // disabled, the first one around it that is not) and then, while
    // unused, the windows around it: look from the pointer's window.
    const Taker taker = WhoTakes(InnermostAt(target, wxGetMousePosition()), target);
    if (taker.nobody) return Event_Processed;
    if (!taker.page) return Event_Skip;
    const auto& wheel = static_cast<const wxMouseEvent&>(event);
    if (wheel.GetWheelDelta() > 0)
      ScrollBy(taker.page, wheel.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL,
               wheel.GetWheelRotation() * kNotch / wheel.GetWheelDelta());
    return Event_Processed;
  }

  // Those inside `window` already made (a combo box made later is guarded
  // as it comes into being).
  static void GuardComboBoxesIn(wxWindow* window) {
    GuardComboBox(window);
    for (wxWindow* child : window->GetChildren())
      if (!child->IsTopLevel()) GuardComboBoxesIn(child);
  }

 private:
  // The toolkit hands a turn over a combo box's button to the combo box
  // alone, which takes it as a pick, before any window of ours hears of it:
  // it is heard here first.
  static void GuardComboBox(wxWindow* window) {
    auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !GTK_IS_COMBO_BOX(widget) || g_object_get_data(G_OBJECT(widget), "jex-page-wheel")) return;
    g_object_set_data(G_OBJECT(widget), "jex-page-wheel", window);
    g_signal_connect(widget, "scroll-event", G_CALLBACK(OnComboBoxScroll), window);
  }

  static gboolean OnComboBoxScroll(GtkWidget*, GdkEventScroll* scroll, gpointer data) {
    auto* combo = static_cast<wxWindow*>(data);
    const Taker taker = WhoTakes(combo, combo);
    if (taker.nobody) return TRUE;
    if (!taker.page) return FALSE;
    double dx = 0.0, dy = 0.0;
    switch (scroll->direction) {
      case GDK_SCROLL_UP: dy = -1.0; break;
      case GDK_SCROLL_DOWN: dy = 1.0; break;
      case GDK_SCROLL_LEFT: dx = -1.0; break;
      case GDK_SCROLL_RIGHT: dx = 1.0; break;
      case GDK_SCROLL_SMOOTH: gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(scroll), &dx, &dy); break;
    }
    if (dy != 0.0) ScrollBy(taker.page, true, static_cast<int>(-dy * kNotch));
    if (dx != 0.0) ScrollBy(taker.page, false, static_cast<int>(dx * kNotch));
    return TRUE;
  }
};

void InstallFilter() {
  // Never removed: it lives as long as the program (a filter must not be
  // destroyed while listed, and the application's own is listed after it).
  static PageWheelFilter* filter = [] {
    auto* made = new PageWheelFilter;
    wxEvtHandler::AddFilter(made);
    return made;
  }();
  (void)filter;
}

}  // namespace

void ScrollPageWithWheel(wxScrolledWindow* page) {
  InstallFilter();
  Mark(Pages(), page);
  PageWheelFilter::GuardComboBoxesIn(page);
}

void KeepOwnWheel(wxWindow* window) { Mark(OwnWheels(), window); }

int NotchUnits(const wxScrolledWindow* page, bool vertical) {
  int unitX = 0, unitY = 0;
  page->GetScrollPixelsPerUnit(&unitX, &unitY);
  const int unit = vertical ? unitY : unitX;
  if (unit <= 0) return 0;
  return std::max(kLinesPerNotch * kWheelLinePixels / unit, 1);
}

}  // namespace jex::widgets
