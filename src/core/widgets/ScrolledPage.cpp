#include "core/widgets/ScrolledPage.h"

#include <gtk/gtk.h>

namespace jex::widgets {
namespace {

// Whether the toolkit is handling a press or a release of a pointer button
// (a focus that comes with a click is given while its press is handled), or
// the window's coming back to the front (its control had the focus before,
// and a click that brings the window back comes just after).
bool HandlingPointerButtonOrReturn() {
  GdkEvent* event = gtk_get_current_event();
  if (!event) return false;
  const GdkEventType type = gdk_event_get_event_type(event);
  gdk_event_free(event);
  switch (type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_END:
    case GDK_FOCUS_CHANGE: return true;
    default: return false;
  }
}

}  // namespace

bool ScrolledPage::ShouldScrollToChildOnFocus(wxWindow* child) {
  return !HandlingPointerButtonOrReturn() && wxScrolledWindow::ShouldScrollToChildOnFocus(child);
}

}  // namespace jex::widgets
