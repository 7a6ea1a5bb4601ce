// The mouse wheel as the X server makes it (GTK reads it from the input
// device, not from events sent to a window): XTest moves the pointer and
// presses the wheel's buttons, 5 for down and 4 for up. Each step waits
// until the server has made its events (XSync), and the windows have had
// them once the events pending are done: a turn has arrived when it returns.
#include <cstdlib>
#include <wx/window.h>

#include "support/GuiTest.h"

// After every wx header: X11 defines macros (None, Bool, Status) that they use as names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace jex::test {

bool TurnWheelOver(wxWindow* window, const wxPoint& at, int notches) {
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return false;
  Display* display = gdk_x11_display_get_xdisplay(gdk);
  // Where the toolkit has the window once a layout still pending (a page
  // just scrolled, say) is done: the same place over two rounds of events.
  wxPoint screen = window->ClientToScreen(at);
  for (int round = 0; round < 100; ++round) {
    PumpEvents(20);
    const wxPoint now = window->ClientToScreen(at);
    if (now == screen && round > 0) break;
    screen = now;
  }
  if (!XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime)) return false;
  XSync(display, False);
  PumpEvents(50);
  const unsigned button = notches > 0 ? 5 : 4;
  for (int n = 0; n < std::abs(notches); ++n) {
    // A pixel's move before each notch, as a hand on the mouse makes: the
    // toolkit takes two clicks alike at one place for one event seen twice.
    if (!XTestFakeMotionEvent(display, -1, screen.x + n % 2, screen.y, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, True, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, False, CurrentTime))
      return false;
    XSync(display, False);
    PumpEvents(50);
  }
  return true;
}

}  // namespace jex::test
