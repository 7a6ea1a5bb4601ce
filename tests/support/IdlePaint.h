// Whether a window paints while nothing happens: the paint events windows
// get are counted over frames the toolkit draws, so that "nothing was
// painted" is shown by frames that came and drew nothing, not by waiting.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <wx/eventfilter.h>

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

// Has the toolkit draw a frame of the shown top-level window and waits until
// it has (events are handled meanwhile): whatever was to be drawn by then is
// drawn. False when no frame came (a window not on the screen).
bool DrawFrame(wxWindow* top);

// Lets the window settle (frames are drawn until one paints nothing, at most
// `settleFrames`) and then draws `idleFrames` more: the windows painted in
// those, as PaintCounter::Painted says; empty when nothing was. A text
// field's blinking cursor, which repaints what lies under it, is stopped
// meanwhile.
std::string PaintedWhileIdle(wxWindow* top, int idleFrames = 3, int settleFrames = 60);

}  // namespace jex::test
