// Helpers for GUI tests: the wx app runs for the whole test process (see
// GuiTestMain.cpp); these let a test pump events and answer pop-ups.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

class wxPoint;
class wxToolBar;
class wxWindow;

namespace jex::test {

// Processes pending events until none is left (or the time runs out).
void PumpEvents(int maxMilliseconds = 200);

// Processes events until `done` holds or the time runs out; returns `done`.
// For what GTK does asynchronously, such as resizing a top-level window. As
// with WaitUntil, the default bound only ends a wait for what never comes.
bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds = 30000);

// Handles the events posted so far (CallAfter among them) up to a marker
// posted now: what they led to has happened when it returns, so that
// nothing more came of them is seen then. False if the marker never came.
bool RunPostedSoFar();

// Shows a top-level window and waits until the X server mapped it. A
// window hidden before its map notice arrived is taken for shown again
// when the notice comes, so a test that shows and soon hides a window
// shows it through this. Returns false if the map never came.
bool ShowOnScreen(wxWindow* top);

// Fits a top-level window to its contents as they are once the toolkit has
// laid them out on the screen: the toolkit's best size of a text field and
// a box's frame depend on the place they were given. Fits and draws until
// the size holds for a second.
void FitWhenStyled(wxWindow* top);

// Handles every event the X server made before the call: input made
// through XTest has reached its windows when it returns. False if the
// server's notice of it did not come within the bound.
bool HandleEventsSoFar(int maxMilliseconds = 30000);

// Real input through the X server (XTest), as a hand makes it; `at` is in
// the window's client coordinates. Each returns once the windows have had
// the events (see HandleEventsSoFar), false when they could not be made.
//
// Turns the mouse wheel over `at`: `notches` down (towards the end), or up
// when negative.
bool TurnWheelOver(wxWindow* window, const wxPoint& at, int notches);
// Called just before each notch TurnWheelOver makes (a test makes the
// toolkit hold its events back there); empty: nothing is called.
void SetBeforeNotch(std::function<void()> hook);
// Moves the pointer over `at`.
bool MovePointerOver(wxWindow* window, const wxPoint& at);
// Presses (down) or releases a pointer button where the pointer is:
// 1 left, 2 middle, 3 right.
bool PressPointerButton(unsigned button, bool down);
// A click of `button` over `at`.
bool ClickOver(wxWindow* window, const wxPoint& at, unsigned button = 1);
// Two clicks at one place within the toolkit's double-click time.
bool DoubleClickOver(wxWindow* window, const wxPoint& at, unsigned button = 1);
// Holds `button` down over `at` for about `milliseconds`, handling events.
bool HoldPointerButtonOver(wxWindow* window, const wxPoint& at, int milliseconds, unsigned button = 1);
// Presses and releases a key (an X keysym, such as XK_Up from
// <X11/keysym.h>) on the window that has the focus.
bool PressKey(unsigned long keysym);
// Holds the keys down in order and lets them go the other way round: a
// chord such as Shift+Tab ({XK_Shift_L, XK_Tab}).
bool PressKeys(std::initializer_list<unsigned long> keysyms);
// A click on the tool of that id where the tool bar shows it.
bool ClickTool(wxToolBar* bar, int id);
// Whether the tool bar shows the tool pressed, as the toolkit draws it.
bool ToolShownPressed(wxToolBar* bar, int id);

// Picks an item of the next pop-up menu shown, as a hand does: once the menu
// shows, the items along `path` (a sub-menu's label, then an item's, say)
// are clicked one after the other where they show. Made before the click
// that opens the menu, since the menu runs a loop of its own until it
// closes: the picks are made from within it. A menu still open after
// `giveUpMilliseconds` is closed with Escape.
class PopupMenuPick {
 public:
  explicit PopupMenuPick(std::vector<wxString> path, int giveUpMilliseconds = 60000);
  ~PopupMenuPick();
  PopupMenuPick(const PopupMenuPick&) = delete;
  PopupMenuPick& operator=(const PopupMenuPick&) = delete;
  // Every item of the path was clicked.
  bool Done() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Every message box shown while an object of this class lives is recorded
// and answered with `answer` instead of waiting for a person.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = 0x0004 /* wxOK */);
  // Answered as the user answers with one key: Return picks each box's
  // default button, Escape closes it (wxCANCEL).
  enum class Key { kReturn, kEscape };
  explicit MessageBoxRecorder(Key key);
  ~MessageBoxRecorder();
  struct Shown {
    wxString message;
    wxString caption;
    long style;
  };
  const std::vector<Shown>& shown() const { return shown_; }

 private:
  std::vector<Shown> shown_;
};

// Saves a picture of the window (and its children) as a PNG file in the build
// folder's "screenshots" directory, once the window is repainted and the
// toolkit has drawn it (frames drawn until one paints nothing, see
// DrawUntilStill in IdlePaint.h); returns the path, or empty on failure (no
// frame drawn: a window not on the screen).
std::string SaveScreenshot(wxWindow* window, const std::string& name);

// Saves what X shows where the window lies now, as SaveScreenshot does but
// without repainting or waiting first: for a picture of a moment the test
// chose, such as plots just drawn (DrawFrame).
std::string SaveAsShown(const wxWindow* window, const std::string& name);

}  // namespace jex::test
