// Whether a window paints while nothing happens: the paint events windows
// get are counted over frames the toolkit draws, so that "nothing was
// painted" is shown by frames that came and drew nothing, not by waiting.
// And the frames a test waits for before it reads the screen.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <wx/eventfilter.h>
#include <wx/region.h>

class wxWindow;

namespace jex::test {

// Counts the paint events windows get while it lives.
class PaintCounter : public wxEventFilter {
 public:
  PaintCounter();
  ~PaintCounter() override;
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;

  int FilterEvent(wxEvent& event) override;
  size_t Count() const { return count_; }
  // The paints of each window since the last Clear.
  const std::map<wxWindow*, int>& ByWindow() const { return byWindow_; }
  // The windows painted since the last Clear, as "class "name" xN; ...".
  std::string Painted() const;
  void Clear();

 private:
  std::map<std::string, int> painted_;
  std::map<wxWindow*, int> byWindow_;
  size_t count_ = 0;
};

// Stops the blinking of text fields' cursors while it lives: a blink
// repaints what lies under the field.
class StillCursors {
 public:
  StillCursors();
  ~StillCursors();
  StillCursors(const StillCursors&) = delete;
  StillCursors& operator=(const StillCursors&) = delete;

 private:
  int blinked_ = 1;
};

// Holds back a window's paints while it lives, but for those of the frames a
// test has drawn (DrawFrame): as on a loaded machine, the frame that paints
// the window comes after the events that asked for it, later than a wait for
// an empty event queue ends. What a held paint was to draw is asked for again
// when a test next draws a frame, so a test that reads the screen after a
// drawn frame reads what the window paints, and one that does not reads what
// lay there before. For a window wx paints (not one of the toolkit's own
// controls), which must outlive the hold.
class HeldPaint : public wxEventFilter {
 public:
  explicit HeldPaint(wxWindow* window);
  ~HeldPaint() override;
  HeldPaint(const HeldPaint&) = delete;
  HeldPaint& operator=(const HeldPaint&) = delete;

  int FilterEvent(wxEvent& event) override;
  // The window's paints held back, and those let through, so far.
  int Held() const { return held_; }
  int LetThrough() const { return letThrough_; }

  // For DrawFrame: the frame it asks for paints the window, what the held
  // paints were to draw included; those after it are held again.
  wxWindow* Window() const { return window_; }
  void Open();
  void Close() { open_ = false; }

 private:
  wxWindow* window_;
  wxRegion owed_;
  bool open_ = false;
  int held_ = 0;
  int letThrough_ = 0;
};

// Has the toolkit draw a frame of the shown top-level window (or of the one
// `window` lies in) and waits until it has (events are handled meanwhile):
// whatever was to be drawn by then is drawn. False when no frame came (a
// window not on the screen).
bool DrawFrame(wxWindow* window);

// Draws a frame as DrawFrame does, but the paints HeldPaint holds stay held:
// a frame the toolkit drew before the test waited for one.
bool DrawFrameKeepingHeld(wxWindow* window);

// Draws frames of the top-level window `window` lies in until one paints
// nothing (at most `maxFrames`): what was to be drawn is drawn, and so is
// what drawing it set off (a layout, a size the toolkit gave). False when
// no frame came.
bool DrawUntilStill(wxWindow* window, int maxFrames = 60);

// Lets the window settle (DrawUntilStill, at most `settleFrames`) and then
// draws `idleFrames` more: the windows painted in those, as
// PaintCounter::Painted says; empty when nothing was. A text field's
// blinking cursor, which repaints what lies under it, is stopped meanwhile.
std::string PaintedWhileIdle(wxWindow* top, int idleFrames = 3, int settleFrames = 60);

}  // namespace jex::test
