// Input as the X server makes it (GTK reads the pointer, the wheel and the
// keys from the input devices, not from events sent to a window): XTest
// moves the pointer, presses its buttons (1 the left, 3 the right, 4 and 5
// the wheel up and down) and the keys. Each step waits until the server has
// made its events (XSync) and the windows have had them (HandleEventsSoFar):
// a click, a key or a turn has arrived when it returns.
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include <wx/stopwatch.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "support/GuiTest.h"

// After every wx header: X11 defines macros (None, Bool, Status) that they use as names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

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

// The events made so far handled, and what they set going.
bool Flush(Display* display) {
  XSync(display, False);
  const bool handled = HandleEventsSoFar();
  PumpEvents(50);
  return handled;
}

// The middle of a widget on the screen, once it is shown.
bool ScreenMiddle(GtkWidget* widget, wxPoint* middle) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
  if (!window || !gtk_widget_get_mapped(widget)) return false;
  GtkAllocation box;
  gtk_widget_get_allocation(widget, &box);
  int x = 0, y = 0, originX = 0, originY = 0;
  if (!gtk_widget_translate_coordinates(widget, top, box.width / 2, box.height / 2, &x, &y)) return false;
  gdk_window_get_origin(window, &originX, &originY);
  *middle = wxPoint(originX + x, originY + y);
  return true;
}

// A shown, pickable item of a shown menu, by its label.
GtkWidget* ShownMenuItem(GtkWidget* menu, const std::string& label) {
  if (!menu || !GTK_IS_MENU(menu) || !gtk_widget_get_mapped(menu)) return nullptr;
  GtkWidget* found = nullptr;
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* at = items; at && !found; at = at->next) {
    GtkWidget* item = GTK_WIDGET(at->data);
    if (!GTK_IS_MENU_ITEM(item) || !gtk_widget_get_mapped(item) || !gtk_widget_is_sensitive(item)) continue;
    const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    if (text && label == text) found = item;
  }
  g_list_free(items);
  return found;
}

// A shown top-level menu (a pop-up's, not a sub-menu) holding that item.
GtkWidget* ShownPopupItem(const std::string& label) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at && !found; at = at->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(at->data));
    if (!child || !GTK_IS_MENU(child)) continue;
    GtkWidget* parent = gtk_menu_get_attach_widget(GTK_MENU(child));
    if (parent && GTK_IS_MENU_ITEM(parent)) continue;
    found = ShownMenuItem(child, label);
  }
  g_list_free(windows);
  return found;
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

bool PressKeys(std::initializer_list<unsigned long> keysyms) {
  Display* display = XDisplay();
  if (!display || keysyms.size() == 0) return false;
  std::vector<KeyCode> codes;
  for (unsigned long keysym : keysyms) {
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    if (code == 0) return false;
    codes.push_back(code);
  }
  // Held down in order and let go the other way round, as a hand makes a chord.
  for (KeyCode code : codes)
    if (!XTestFakeKeyEvent(display, code, True, CurrentTime)) return false;
  for (auto code = codes.rbegin(); code != codes.rend(); ++code)
    if (!XTestFakeKeyEvent(display, *code, False, CurrentTime)) return false;
  return Flush(display);
}

namespace {

std::function<void()>& BeforeNotch() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetBeforeNotch(std::function<void()> hook) { BeforeNotch() = std::move(hook); }

bool TurnWheelOver(wxWindow* window, const wxPoint& at, int notches) {
  Display* display = XDisplay();
  if (!display) return false;
  const wxPoint screen = SettledScreenPoint(window, at);
  if (!XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime) || !Flush(display)) return false;
  const unsigned button = notches > 0 ? 5 : 4;
  for (int n = 0; n < std::abs(notches); ++n) {
    if (BeforeNotch()) BeforeNotch()();
    // A pixel's move before each notch, as a hand on the mouse makes: the
    // toolkit takes two clicks alike at one place for one event seen twice.
    if (!XTestFakeMotionEvent(display, -1, screen.x + n % 2, screen.y, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, True, CurrentTime) ||
        !XTestFakeButtonEvent(display, button, False, CurrentTime))
      return false;
    if (!Flush(display)) return false;
  }
  return true;
}

namespace {

// The toolkit's item of the tool of that id.
GtkToolItem* ToolItem(wxToolBar* bar, int id) {
  const int pos = bar ? bar->GetToolPos(id) : wxNOT_FOUND;
  GtkWidget* widget = bar ? static_cast<GtkWidget*>(bar->GetHandle()) : nullptr;
  // The toolkit's tool bar may lie in a box of wx's own.
  if (widget && GTK_IS_BIN(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
  if (pos == wxNOT_FOUND || !widget || !GTK_IS_TOOLBAR(widget)) return nullptr;
  return gtk_toolbar_get_nth_item(GTK_TOOLBAR(widget), pos);
}

}  // namespace

bool ClickTool(wxToolBar* bar, int id) {
  GtkToolItem* item = ToolItem(bar, id);
  wxPoint middle;
  if (!item || !ScreenMiddle(GTK_WIDGET(item), &middle)) return false;
  return ClickOver(bar, bar->ScreenToClient(middle));
}

bool ToolShownPressed(wxToolBar* bar, int id) {
  GtkToolItem* item = ToolItem(bar, id);
  return item && GTK_IS_TOGGLE_TOOL_BUTTON(item) && gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(item));
}

struct PopupMenuPick::State {
  std::vector<std::string> path;
  size_t next = 0;
  GtkWidget* last = nullptr;  // the item clicked last: the next is on its sub-menu
  GtkWidget* seen = nullptr;  // the next item, and where it showed, a step before
  wxPoint seenAt;
  unsigned moves = 0;
  gint64 giveUpAt = 0;
  guint source = 0;
};

namespace {

// One step of a pick, from the loop of whatever runs (the menu's own loop
// once it shows): the next item is clicked once it shows.
gboolean PickStep(gpointer data) {
  auto* state = static_cast<PopupMenuPick::State*>(data);
  Display* display = XDisplay();
  if (!display) {
    state->source = 0;
    return G_SOURCE_REMOVE;
  }
  if (g_get_monotonic_time() > state->giveUpAt) {
    // The menu and its open sub-menus close; the loop waiting for it ends.
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    for (int n = 0; n < 3; ++n) {
      XTestFakeKeyEvent(display, escape, True, CurrentTime);
      XTestFakeKeyEvent(display, escape, False, CurrentTime);
    }
    XSync(display, False);
    state->source = 0;
    return G_SOURCE_REMOVE;
  }
  const std::string& label = state->path[state->next];
  GtkWidget* item = state->last ? ShownMenuItem(gtk_menu_item_get_submenu(GTK_MENU_ITEM(state->last)), label)
                                : ShownPopupItem(label);
  wxPoint middle;
  if (!item || !ScreenMiddle(item, &middle)) return G_SOURCE_CONTINUE;
  // Clicked once it stays put: a menu just shown may still be placed.
  if (item != state->seen || middle != state->seenAt) {
    state->seen = item;
    state->seenAt = middle;
    return G_SOURCE_CONTINUE;
  }
  if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
    // A sub-menu opens while the pointer rests on its item (a click there
    // may close it again): a pixel's move each step until it shows.
    if (!gtk_widget_get_mapped(submenu)) {
      XTestFakeMotionEvent(display, -1, middle.x + static_cast<int>(++state->moves % 2), middle.y, CurrentTime);
      XSync(display, False);
      return G_SOURCE_CONTINUE;
    }
  } else {
    XTestFakeMotionEvent(display, -1, middle.x, middle.y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  }
  state->last = item;
  if (++state->next < state->path.size()) return G_SOURCE_CONTINUE;
  state->source = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace

PopupMenuPick::PopupMenuPick(std::vector<wxString> path, int giveUpMilliseconds) : state_(std::make_unique<State>()) {
  for (const wxString& label : path) state_->path.push_back(label.utf8_string());
  state_->giveUpAt = g_get_monotonic_time() + gint64{giveUpMilliseconds} * 1000;
  if (!state_->path.empty()) state_->source = g_timeout_add(100, PickStep, state_.get());
}

PopupMenuPick::~PopupMenuPick() {
  if (state_->source) g_source_remove(state_->source);
}

bool PopupMenuPick::Done() const { return state_->next == state_->path.size(); }

}  // namespace jex::test
