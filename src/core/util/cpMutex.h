// The system's one lock: a recursive mutex with a lock count, its scoped
// locker, and the release-and-wait condition paired with a manual-reset event.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/util/ThreadAnnotations.h"

class JEX_CAPABILITY("mutex") cpMutex {
 public:
  cpMutex();
  ~cpMutex();
  cpMutex(const cpMutex&) = delete;
  cpMutex& operator=(const cpMutex&) = delete;

  void Lock() JEX_ACQUIRE();    // waits without time-out; the owning thread may lock again
  void Unlock() JEX_RELEASE();  // each Lock needs its own Unlock
  int GetLockCount() const { return lockCount_.load(); }

 private:
  friend class cpCondition;
  std::unique_ptr<std::recursive_mutex> handle_;
  std::atomic<int> lockCount_{0};
};

class JEX_SCOPED_CAPABILITY cpMutexLocker {
 public:
  // A null mutex locks nothing (the analysis takes it as locked).
  explicit cpMutexLocker(cpMutex* mutex) JEX_ACQUIRE(mutex) : mutex_(mutex) {
    if (mutex_) mutex_->Lock();
  }
  explicit cpMutexLocker(cpMutex& mutex) JEX_ACQUIRE(mutex) : mutex_(&mutex) { mutex_->Lock(); }
  ~cpMutexLocker() JEX_RELEASE() {
    if (mutex_) mutex_->Unlock();
  }
  cpMutexLocker(const cpMutexLocker&) = delete;
  cpMutexLocker& operator=(const cpMutexLocker&) = delete;

 private:
  cpMutex* mutex_;
};

// A manual-reset event tied to the waiter's mutex. Wait() releases the mutex
// and waits for the event in one atomic step, resets the event and returns
// without the mutex held. A Set() that lands before the Wait() is not lost.
class cpCondition {
 public:
  explicit cpCondition(cpMutex* mutex = nullptr) : mutex_(mutex) {}
  cpCondition(const cpCondition&) = delete;
  cpCondition& operator=(const cpCondition&) = delete;

  void SetMutex(cpMutex* mutex) { mutex_ = mutex; }
  cpMutex* GetMutex() const { return mutex_; }

  // Called with the mutex held (recursion levels are all released); returns
  // without it.
  void Wait();
  // The same, naming the condition's own mutex (the one given at
  // construction) so that the lock analysis sees it released.
  void Wait(cpMutex& held) JEX_RELEASE(held);
  void Set();  // signals the event; it stays set until a Wait consumes it or Reset
  void Reset();
  bool IsSet() const;

 private:
  cpMutex* mutex_;
  mutable std::mutex eventLock_;
  std::condition_variable eventChanged_;
  bool signalled_ = false;
};
