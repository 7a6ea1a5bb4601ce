// Input as the X server makes it (GTK reads the pointer, the wheel and the
// keys from the input devices, not from events sent to a window): XTest
// moves the pointer, presses its buttons (1 the left, 3 the right, 4 and 5
// the wheel up and down) and the keys. Each step waits until the server has
// made its events (XSync), and the windows have had them once the events
// pending are done: a click, a key or a turn has arrived when it returns.
#include <cstdlib>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "support/GuiTest.h"

// After every wx header: X11 defines macros (None, Bool, Status) that they use as names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace jex::test {

namespace {

Display* XDisplay() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return nullptr;
  return gdk_x11_display_get_xdisplay(gdk);
}

// Where the toolkit has the point once a layout still pending (a page just
// scrolled, say) is done: the same place over two rounds of events.
wxPoint SettledScreenPoint(const wxWindow* window, const wxPoint& at) {
  wxPoint screen = window->ClientToScreen(at);
  for (int round = 0; round < 100; ++round) {
    PumpEvents(20);
    const wxPoint now = window->ClientToScreen(at);
    if (now == screen && round > 0) break;
    screen = now;
  }
  return screen;
}

bool Flush(Display* display, int pumpMilliseconds = 50) {
  XSync(display, False);
  PumpEvents(pumpMilliseconds);
  return true;
}

}  // namespace

bool MovePointerOver(wxWindow* window, const wxPoint& at) {
  Display* display = XDisplay();
  if (!display) return false;
  const wxPoint screen = SettledScreenPoint(window, at);
  if (!XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime)) return false;
  return Flush(display);
}

bool PressPointerButton(unsigned button, bool down) {
  Display* display = XDisplay();
  if (!display || !XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime)) return false;
  return Flush(display);
}

bool ClickOver(wxWindow* window, const wxPoint& at, unsigned button) {
  return MovePointerOver(window, at) && PressPointerButton(button, true) && PressPointerButton(button, false);
}

bool DoubleClickOver(wxWindow* window, const wxPoint& at, unsigned button) {
  Display* display = XDisplay();
  if (!display || !MovePointerOver(window, at)) return false;
  // Both clicks reach the server before the toolkit reads either, well
  // within its double-click time, at one place: a double click as a hand
  // makes it.
  for (int click = 0; click < 2; ++click) {
    if (!XTestFakeButtonEvent(display, button, True, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, False, CurrentTime))
      return false;
  }
  return Flush(display);
}

bool HoldPointerButtonOver(wxWindow* window, const wxPoint& at, int milliseconds, unsigned button) {
  if (!MovePointerOver(window, at) || !PressPointerButton(button, true)) return false;
  // The toolkit repeats by its own timers while the button is down: events
  // are handled all along, as they are under a hand.
  for (wxStopWatch held; held.Time() < milliseconds;) {
    PumpEvents(10);
    wxMilliSleep(5);
  }
  return PressPointerButton(button, false);
}

bool PressKey(unsigned long keysym) {
  Display* display = XDisplay();
  if (!display) return false;
  const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
  if (code == 0) return false;
  if (!XTestFakeKeyEvent(display, code, True, CurrentTime) || !XTestFakeKeyEvent(display, code, False, CurrentTime))
    return false;
  return Flush(display);
}

bool TurnWheelOver(wxWindow* window, const wxPoint& at, int notches) {
  Display* display = XDisplay();
  if (!display) return false;
  const wxPoint screen = SettledScreenPoint(window, at);
  if (!XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime)) return false;
  Flush(display);
  const unsigned button = notches > 0 ? 5 : 4;
  for (int n = 0; n < std::abs(notches); ++n) {
    // A pixel's move before each notch, as a hand on the mouse makes: the
    // toolkit takes two clicks alike at one place for one event seen twice.
    if (!XTestFakeMotionEvent(display, -1, screen.x + n % 2, screen.y, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, True, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, False, CurrentTime))
      return false;
    Flush(display);
  }
  return true;
}

}  // namespace jex::test
