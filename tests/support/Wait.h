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

// True as soon as `done()` holds; false when it still does not at the
// deadline (checked once more then). Polls every millisecond. The default
// deadline only ends a wait for something that never comes: far beyond what
// a loaded machine takes, it costs nothing when the thing comes.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace jex::test
