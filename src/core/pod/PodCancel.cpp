/*
 * Implements per-thread cancellation. A thread_local pointer, set and restored by PodCancelScope,
 * names the running thread's token, and each token changes state only under its mutex. Cancel sets
 * the flag, fires and drops any registered wake callback, and signals the condition so that a
 * Pause ends.
 */
#include "core/pod/PodCancel.h"

#include <chrono>
#include <thread>

namespace {
thread_local PodCancelToken* currentToken = nullptr;
}  // namespace

void PodCancelToken::Cancel() {
  PlainLock lock(mutex_);
  cancelled_ = true;
  if (wake_) {
    // The callback runs under the lock and is then cleared, so it fires at most once per
    // BeginWait.
    wake_();
    wake_ = nullptr;
  }
  changed_.notify_all();
}

void PodCancelToken::Reset() {
  PlainLock lock(mutex_);
  cancelled_ = false;
}

bool PodCancelToken::IsCancelled() const {
  PlainLock lock(mutex_);
  return cancelled_;
}

PodCancelToken* PodCancelToken::Current() { return currentToken; }

// The wait itself goes without the lock analysis, as the waits elsewhere.
bool PodCancelToken::Pause(int milliseconds) JEX_NO_THREAD_SAFETY_ANALYSIS {
  // The native mutex is locked directly because std::condition_variable needs a std::unique_lock.
  // The predicate sends a spurious wake-up back to waiting.
  std::unique_lock<std::mutex> lock(mutex_.native());
  if (milliseconds > 0)
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                      [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return cancelled_; });
  return !cancelled_;
}

bool PodCancelToken::BeginWait(std::function<void()> wake) {
  PlainLock lock(mutex_);
  if (cancelled_) return false;
  wake_ = std::move(wake);
  return true;
}

void PodCancelToken::EndWait() {
  PlainLock lock(mutex_);
  wake_ = nullptr;
}

// Scopes nest: each one restores the pointer it replaced, so they must end in reverse order on the
// same thread.
PodCancelScope::PodCancelScope(PodCancelToken& token) : previous_(currentToken) { currentToken = &token; }

PodCancelScope::~PodCancelScope() { currentToken = previous_; }

bool PodPause(int milliseconds) {
  if (PodCancelToken* token = PodCancelToken::Current()) return token->Pause(milliseconds);
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return true;
}
