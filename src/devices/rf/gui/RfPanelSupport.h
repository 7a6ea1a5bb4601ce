// What the receiver's panels share: the fixed pauses of a series of
// commands, the disabled panel with the busy cursor while a series runs,
// and the message box of a failure.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <wx/string.h>

class wxBusyCursor;
class wxScrolledWindow;
class wxWindow;

namespace rfgui {

// Sleeps the calling (GUI) thread; nothing for 0 or less.
void Pause(int milliseconds);

// "Message" box with an OK button, centred, through the modal seam.
void Tell(wxWindow* parent, const wxString& message);

// One command of a series: how to send it (its result, 0 success) and what
// to tell when it fails.
struct Step {
  std::function<int()> send;
  const char* failure;
};

// Sends each step in turn, pausing after each; stops at the first that fails
// and tells its failure. True when all were sent.
bool RunSteps(wxWindow* parent, int pauseMs, std::initializer_list<Step> steps);

// A scrolled panel asks its parent for all its sizer needs (a scrolled
// window would settle for less), and scrolls when given less.
void FitScrolled(wxScrolledWindow* window);

// Disables the window and shows the busy cursor for its lifetime; every way
// out of a series of commands enables the window again.
class BusyWindow {
 public:
  explicit BusyWindow(wxWindow* window);
  ~BusyWindow();
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

 private:
  wxWindow* window_;
  std::unique_ptr<wxBusyCursor> cursor_;
};

}  // namespace rfgui
