// Counts the releases of pointer buttons and keys that reach a window, so
// that a test can wait until the last event of its input arrived there.
//
// The X server may hand the events XTest made over to the program after the
// input call returned (it queues them, and a loaded machine runs it late): a
// click's release, or a whole click, can then come during a later step of the
// test. Waiting for the release the input ends with keeps each step's events
// within that step.
//
// GUI thread only.
#pragma once

#include <chrono>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "support/GuiTest.h"

namespace jex::test {

class ReleasesSeen {
 public:
  explicit ReleasesSeen(wxWindow* window) : window_(window) {
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP})
      window_->Bind(type, &ReleasesSeen::OnMouse, this);
    window_->Bind(wxEVT_KEY_UP, &ReleasesSeen::OnKey, this);
  }
  ~ReleasesSeen() {
    if (!window_) return;  // destroyed first, its bindings with it
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP})
      window_->Unbind(type, &ReleasesSeen::OnMouse, this);
    window_->Unbind(wxEVT_KEY_UP, &ReleasesSeen::OnKey, this);
  }
  ReleasesSeen(const ReleasesSeen&) = delete;
  ReleasesSeen& operator=(const ReleasesSeen&) = delete;

  int count() const { return count_; }
  // When the last release reached the window's handlers (on a toolkit
  // control, before the control's own handling of it).
  std::chrono::steady_clock::time_point lastAt() const { return lastAt_; }
  // Handles events until `count` releases have arrived in all; false when
  // they have not within the bound, which only ends a wait for what never
  // comes.
  bool WaitFor(int count, int maxMilliseconds = 30000) const {
    return PumpUntil([&] { return count_ >= count; }, maxMilliseconds);
  }

 private:
  void OnMouse(wxMouseEvent& event) {
    Seen();
    event.Skip();
  }
  void OnKey(wxKeyEvent& event) {
    Seen();
    event.Skip();
  }
  void Seen() {
    ++count_;
    lastAt_ = std::chrono::steady_clock::now();
  }

  wxWeakRef<wxWindow> window_;
  int count_ = 0;
  std::chrono::steady_clock::time_point lastAt_;
};

}  // namespace jex::test
