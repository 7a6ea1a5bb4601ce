#include "core/util/cpMutex.h"

cpMutex::cpMutex() : handle_(std::make_unique<std::recursive_mutex>()) {}

cpMutex::~cpMutex() = default;

void cpMutex::Lock() {
  if (!handle_) return;
  handle_->lock();
  lockCount_.fetch_add(1);
}

void cpMutex::Unlock() {
  if (!handle_) return;
  lockCount_.fetch_sub(1);
  handle_->unlock();
}

// The caller's mutex is released here at every level and not taken back:
// the analysis cannot see a mutex reached through a pointer field.
void cpCondition::Wait() JEX_NO_THREAD_SAFETY_ANALYSIS {
  if (!mutex_ || !mutex_->handle_) return;
  // Take the event's lock before letting go of the caller's mutex: a Set()
  // issued by a thread that needed that mutex then cannot slip in between.
  std::unique_lock<std::mutex> event(eventLock_);
  // The caller owns the mutex, so the count is its own depth: release every level.
  for (int levels = mutex_->GetLockCount(); levels > 0; --levels) mutex_->Unlock();
  eventChanged_.wait(event, [this] { return signalled_; });
  signalled_ = false;
}

// `held` is the condition's own mutex, which Wait() releases.
void cpCondition::Wait(cpMutex&) JEX_NO_THREAD_SAFETY_ANALYSIS { Wait(); }

void cpCondition::Set() {
  {
    std::lock_guard<std::mutex> event(eventLock_);
    signalled_ = true;
  }
  eventChanged_.notify_all();
}

void cpCondition::Reset() {
  std::lock_guard<std::mutex> event(eventLock_);
  signalled_ = false;
}

bool cpCondition::IsSet() const {
  std::lock_guard<std::mutex> event(eventLock_);
  return signalled_;
}
