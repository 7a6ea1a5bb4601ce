// Cutting a worker's device calls short from another thread.
//
// A worker installs a token for its thread (PodCancelScope) while it runs a
// sequence of device calls. Cancel() then ends the wait in progress at once
// (the call returns kPodCancelled), makes every later waiting call of that
// thread return kPodCancelled without sending anything, and ends a PodPause
// of that thread. So whoever must take the unit away (its holder, a closing
// window) waits for a worker no longer than it takes to notice.
#pragma once

#include <condition_variable>
#include <functional>

#include "core/util/PlainMutex.h"

class PodCancelToken {
 public:
  PodCancelToken() = default;
  PodCancelToken(const PodCancelToken&) = delete;
  PodCancelToken& operator=(const PodCancelToken&) = delete;

  void Cancel();
  // Ready for the next sequence (the worker calls it before starting one).
  void Reset();
  bool IsCancelled() const;

  // The token installed on the calling thread, or null.
  static PodCancelToken* Current();

  // Sleeps the calling thread; false when the token was or got cancelled.
  bool Pause(int milliseconds);

  // For the packet engine: `wake` ends the wait it is about to make and is
  // called (once, under the token's lock) by Cancel until EndWait. False
  // when already cancelled; then nothing is registered.
  bool BeginWait(std::function<void()> wake);
  void EndWait();

 private:
  mutable PlainMutex mutex_;
  std::condition_variable changed_;
  bool cancelled_ JEX_GUARDED_BY(mutex_) = false;
  std::function<void()> wake_ JEX_GUARDED_BY(mutex_);
};

// Installs a token on the calling thread for its lifetime (the one before
// comes back after).
class PodCancelScope {
 public:
  explicit PodCancelScope(PodCancelToken& token);
  ~PodCancelScope();
  PodCancelScope(const PodCancelScope&) = delete;
  PodCancelScope& operator=(const PodCancelScope&) = delete;

 private:
  PodCancelToken* previous_;
};

// A pause between device commands: the calling thread's token, if any, cuts
// it short. False when cancelled; nothing for 0 or less.
bool PodPause(int milliseconds);
