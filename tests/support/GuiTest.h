// Helpers for GUI tests: the wx app runs for the whole test process (see
// GuiTestMain.cpp); these let a test pump events and answer pop-ups.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

class wxPoint;
class wxWindow;

namespace jex::test {

// Processes pending events until none is left (or the time runs out).
void PumpEvents(int maxMilliseconds = 200);

// Processes events until `done` holds or the time runs out; returns `done`.
// For what GTK does asynchronously, such as resizing a top-level window. As
// with WaitUntil, the default bound only ends a wait for what never comes.
bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds = 30000);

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

// Turns the mouse wheel over `at` in the window (client coordinates), as
// the user does: `notches` down (towards the end), or up when negative.
// False when the events could not be made.
bool TurnWheelOver(wxWindow* window, const wxPoint& at, int notches);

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
// folder's "screenshots" directory; returns the path, or empty on failure.
std::string SaveScreenshot(wxWindow* window, const std::string& name);

// Saves what X shows where the window lies now, as SaveScreenshot does but
// without repainting or waiting first: for a picture of a moment the test
// chose, such as plots just painted.
std::string SaveAsShown(const wxWindow* window, const std::string& name);

}  // namespace jex::test
