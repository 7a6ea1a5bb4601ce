// Clicks on a decimal field's arrows as a hand makes them, through the X
// server.
//
// GUI thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <wx/gdicmn.h>
#include <wx/spinbutt.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/ReleasesSeen.h"

namespace jex::test {

// GTK 3 repeats the step of an arrow held down, by a timer it starts as it
// handles the press, and every 50 ms after; handling the release ends it.
// Its settings "gtk-timeout-initial" (500) and "gtk-timeout-repeat" (50)
// are documented as ignored since 3.10: the delay is the spin button's own.
// Measured with Debian 12's GTK 3.24.38: the first repeat came 502-508 ms
// after the press reached the arrows.
inline constexpr std::chrono::milliseconds kArrowRepeatDelay{500};
// A click whose release reaches the arrows this long after its press may
// have repeated: a hold, which tells nothing of a click. Below the delay by
// what the reading of the two times may be off.
inline constexpr std::chrono::milliseconds kArrowHeldAfter{kArrowRepeatDelay - std::chrono::milliseconds(100)};
// How many clicks are made before a test gives up on getting one handled
// promptly (the X server and the toolkit running late all along).
inline constexpr int kArrowClickTries = 5;

// The middle of "+" (direction above 0) or "-" on the field's arrows: GTK
// draws them side by side, "-" on the left.
inline wxPoint ArrowPoint(const wxFloatSpinCtrl* field, int direction) {
  const wxSize size = field->GetSpinButton()->GetClientSize();
  return {direction > 0 ? size.x * 3 / 4 : size.x / 4, size.y / 2};
}

// Brings the pointer over "+" (direction above 0) or "-" and waits until
// the arrows report it there: on a page just shown or laid out they may not
// yet lie where the program has put them.
inline bool PointAtArrow(wxFloatSpinCtrl* field, int direction) {
  return BringPointerOver(field->GetSpinButton(), ArrowPoint(field, direction));
}

struct ArrowClickOptions {
  unsigned button = 1;  // 1 left, 2 middle, 3 right
  // Undoes what the notices of a held click did besides the field's value
  // (which the click puts back itself), before the next try.
  std::function<void()> takeBack;
  // For a test of the click itself: the first tries are held well past the
  // repeat delay, as a loaded machine may.
  int heldTries = 0;
};

// Counts the notices a field sends while it lives: handed the field's
// events before anything else, and handing them on.
class FieldNotices : public wxEvtHandler {
 public:
  explicit FieldNotices(wxFloatSpinCtrl* field) : field_(field) {
    Bind(wxEVT_COMMAND_FLOATSPIN_UPDATED, [this](wxCommandEvent& event) {
      if (event.GetEventObject() == field_) ++count_;
      event.Skip();
    });
    field_->PushEventHandler(this);
  }
  ~FieldNotices() override { field_->RemoveEventHandler(this); }
  FieldNotices(const FieldNotices&) = delete;
  FieldNotices& operator=(const FieldNotices&) = delete;
  int count() const { return count_; }

 private:
  wxFloatSpinCtrl* field_;
  int count_ = 0;
};

// A click on "+" (direction above 0) or "-" that steps the field once,
// counted by the field's notices (two a step). Returns once its release has
// reached the arrows, so that none of the click arrives later; the pointer
// is first brought there and seen to arrive (a page just shown may not take
// a click yet).
//
// A click whose release reached the arrows kArrowHeldAfter or more after its
// press may have repeated: its steps are taken back (the field's value, then
// options.takeBack) and the arrow clicked again, up to kArrowClickTries
// times. Fails when no click came through promptly, and at once when a
// prompt one stepped other than once.
inline ::testing::AssertionResult ClickArrow(wxFloatSpinCtrl* field, int direction,
                                             const ArrowClickOptions& options = {}) {
  using Clock = std::chrono::steady_clock;
  wxSpinButton* arrows = field->GetSpinButton();
  const wxPoint at = ArrowPoint(field, direction);
  if (!BringPointerOver(arrows, at)) return ::testing::AssertionFailure() << "the pointer never reached the arrows";

  std::optional<Clock::time_point> pressedAt;
  const auto pressed = [&pressedAt](wxMouseEvent& event) {
    if (!pressedAt) pressedAt = Clock::now();
    event.Skip();
  };
  const wxEventTypeTag<wxMouseEvent> presses[] = {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN};
  for (const auto& type : presses) arrows->Bind(type, pressed);
  std::optional<::testing::AssertionResult> outcome;
  std::string held;  // what each held click took and did
  for (int attempt = 0; attempt < kArrowClickTries && !outcome; ++attempt) {
    const double before = field->GetValue();
    pressedAt.reset();
    FieldNotices notices(field);
    ReleasesSeen releases(arrows);
    const bool made =
        attempt < options.heldTries
            ? HoldPointerButtonOver(arrows, at, static_cast<int>(3 * kArrowRepeatDelay.count()), options.button)
            : ClickOver(arrows, at, options.button);
    if (!made || !releases.WaitFor(1) || !pressedAt) {
      outcome = ::testing::AssertionFailure() << "the click did not reach the arrows";
      break;
    }
    // What the click set off is handled before its steps are counted.
    PumpEvents();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(releases.lastAt() - *pressedAt);
    if (took < kArrowHeldAfter) {
      if (notices.count() == 2) {
        outcome = ::testing::AssertionSuccess();
      } else {
        outcome = ::testing::AssertionFailure() << "a click released " << took.count() << " ms after its press gave "
                                                << notices.count() << " notices, not the two of one step";
      }
      break;
    }
    held += " " + std::to_string(took.count()) + " ms, " + std::to_string(notices.count()) + " notices;";
    std::fprintf(stderr, "A click on the arrows released %lld ms after its press is taken back and made again.\n",
                 static_cast<long long>(took.count()));
    field->SetValue(before);
    if (options.takeBack) options.takeBack();
  }
  for (const auto& type : presses) arrows->Unbind(type, pressed);
  if (!outcome) {
    outcome = ::testing::AssertionFailure() << "no click of " << kArrowClickTries << " was released within "
                                            << kArrowHeldAfter.count() << " ms of its press:" << held;
  }
  return *outcome;
}

}  // namespace jex::test
