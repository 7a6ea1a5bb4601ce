// The one way tests wait for something another thread does: check a
// condition until it holds or a deadline passes. That something did NOT
// happen is shown otherwise: by an injected clock, or by waiting for a later
// event that can only come after it (never by sleeping and hoping).
#pragma once

#include <chrono>
#include <thread>

namespace jex::test {

// The reply wait (ms) of tests whose emulated units answer: on a loaded
// machine (two busy cores, a sanitizer) an answer may come a second late,
// and a shorter wait resends, or gives up on a unit that works. A test of a
// silent unit shortens the wait where the unit falls silent.
inline constexpr int kReplyWaitMs = 2000;

// WaitUntil's deadline: it only ends a wait for something that never comes.
// Far beyond what a loaded machine takes, it costs nothing when the thing comes.
inline constexpr std::chrono::seconds kWaitTimeout{30};

// The bound to give a wait of the code under test where the test shows that
// something else (bytes, a signal, a wake, a cancel) ends that wait while the
// test waits for its effect: far beyond the test's own wait, so that a broken
// wake fails the test instead of coming at the code's bound inside it.
inline constexpr std::chrono::minutes kBeyondTheTestsWait{10};

// A blocking call that the test makes itself and that a wake must end: given
// kBlockingWaitBound, it returns within kWokenWithin, which is far beyond the
// milliseconds it takes when woken and far short of its bound, where a broken
// wake would end it.
inline constexpr std::chrono::seconds kBlockingWaitBound{30};
inline constexpr std::chrono::seconds kWokenWithin{10};

// True as soon as `done()` holds; false when it still does not at the
// deadline (checked once more then). Polls every millisecond.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout = kWaitTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace jex::test
