// A mark put after every event the X server has made so far: a property
// changed on a window of the test's own. The server sends its notice after
// the events it made before, and the toolkit hands its events to the windows
// in the order they came, so once the notice has been handled every event
// before it has been too.
//
// Waiting until nothing is pending is not enough: between the start of a
// frame and its paint the toolkit reads no event from the server and has
// nothing to do until the paint is due, so a wait that stops at the first
// moment with nothing to do can leave input made before it unhandled.
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "support/GuiTest.h"

#include <gtk/gtk.h>

namespace jex::test {

namespace {

struct Mark {
  GtkWidget* window = nullptr;  // the property's window, never shown on the screen
  GdkAtom property = nullptr;
  unsigned long made = 0;  // marks asked for
  unsigned long seen = 0;  // their notices handled
};

gboolean OnPropertyNotice(GtkWidget*, GdkEventProperty* notice, gpointer data) {
  auto* mark = static_cast<Mark*>(data);
  if (notice->atom == mark->property) ++mark->seen;
  return TRUE;
}

// Made once, for the whole test process.
Mark* TheMark() {
  static Mark* mark = [] {
    auto* made = new Mark;
    made->window = gtk_invisible_new();
    gtk_widget_add_events(made->window, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(made->window, "property-notify-event", G_CALLBACK(OnPropertyNotice), made);
    gtk_widget_show(made->window);
    made->property = gdk_atom_intern_static_string("JEX_TEST_EVENTS_SO_FAR");
    return made;
  }();
  return mark;
}

}  // namespace

bool HandleEventsSoFar(int maxMilliseconds) {
  Mark* mark = TheMark();
  GdkWindow* window = gtk_widget_get_window(mark->window);
  if (!window) return false;
  const guchar value = 0;
  gdk_property_change(window, mark->property, gdk_atom_intern_static_string("CARDINAL"), 8, GDK_PROP_MODE_REPLACE,
                      &value, 1);
  gdk_display_flush(gdk_window_get_display(window));
  const unsigned long awaited = ++mark->made;
  // The bound only ends a wait for a notice that never comes.
  for (wxStopWatch watch; mark->seen < awaited; wxMilliSleep(1)) {
    if (watch.Time() > maxMilliseconds) return false;
    PumpEvents(10);
  }
  return true;
}

}  // namespace jex::test
