// A plain (not re-entrant) mutex and its scoped lock, annotated for clang's
// lock analysis, for state that only a few lines touch at a time. Where a
// locked function needs another that locks, give that one a locked helper
// (JEX_REQUIRES) instead of making the mutex re-entrant.
#pragma once

#include <mutex>

#include "core/util/ThreadAnnotations.h"

class JEX_CAPABILITY("mutex") PlainMutex {
 public:
  void lock() JEX_ACQUIRE() { mutex_.lock(); }
  void unlock() JEX_RELEASE() { mutex_.unlock(); }
  // For a std::condition_variable wait on this mutex (the waiting function
  // goes without the analysis). Unlike std::condition_variable_any, whose own
  // inner mutex a woken waiter must take after the notifier has let it go, it
  // wakes its waiter once per notification.
  std::mutex& native() { return mutex_; }

 private:
  std::mutex mutex_;
};

class JEX_SCOPED_CAPABILITY PlainLock {
 public:
  explicit PlainLock(PlainMutex& mutex) JEX_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~PlainLock() JEX_RELEASE() { mutex_.unlock(); }
  PlainLock(const PlainLock&) = delete;
  PlainLock& operator=(const PlainLock&) = delete;

 private:
  PlainMutex& mutex_;
};

// A PlainLock that a std::condition_variable waits with (native()). A wait
// lets the mutex go and takes it again before it returns, so the function's
// own code always runs with the mutex held, as the analysis takes it.
class JEX_SCOPED_CAPABILITY PlainWaitLock {
 public:
  explicit PlainWaitLock(PlainMutex& mutex) JEX_ACQUIRE(mutex) : lock_(mutex.native()) {}
  ~PlainWaitLock() JEX_RELEASE() {}
  PlainWaitLock(const PlainWaitLock&) = delete;
  PlainWaitLock& operator=(const PlainWaitLock&) = delete;
  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};
