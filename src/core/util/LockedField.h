// One-line accessors of fields read or written whole under a lock, for the
// objects that a device or worker thread and the GUI share.
#pragma once

#include <type_traits>
#include <utility>

#include "core/util/PlainMutex.h"
#include "core/util/ThreadAnnotations.h"
#include "core/util/cpMutex.h"

// A field that carries no guard annotation, under the lock its class uses.
template <typename T>
T LockedRead(cpMutex& lock, const T& field) {
  cpMutexLocker locker(lock);
  return field;
}

template <typename T>
void LockedWrite(cpMutex& lock, T& field, std::type_identity_t<T> value) {
  cpMutexLocker locker(lock);
  field = std::move(value);
}

// A field of a class whose one lock (its GetLock()) guards all its fields,
// named by member pointer: the lock is always the owner's own. (Passing an
// annotated field by reference would need the lock held already.)
template <typename Owner, typename T>
T LockedRead(const Owner& owner, T Owner::*field) {
  cpMutexLocker locker(owner.GetLock());
  return owner.*field;
}

template <typename Owner, typename T>
void LockedWrite(Owner& owner, T Owner::*field, std::type_identity_t<T> value) {
  cpMutexLocker locker(owner.GetLock());
  owner.*field = std::move(value);
}

// A value with a lock of its own, for a field that changes on its own (no
// other field needs to change with it in one step).
template <typename T>
class LockedValue {
 public:
  LockedValue() = default;
  explicit LockedValue(T value) : value_(std::move(value)) {}
  LockedValue(const LockedValue&) = delete;
  LockedValue& operator=(const LockedValue&) = delete;

  T Get() const {
    PlainLock lock(lock_);
    return value_;
  }
  void Set(T value) {
    PlainLock lock(lock_);
    value_ = std::move(value);
  }

 private:
  mutable PlainMutex lock_;
  T value_ JEX_GUARDED_BY(lock_){};
};
