// A field read or written under a lock, for the one-line accessors of
// objects that the packet thread and the GUI share.
#pragma once

#include "core/util/cpMutex.h"

template <typename T>
T LockedRead(cpMutex& lock, const T& field) {
  cpMutexLocker locker(lock);
  return field;
}

template <typename T>
void LockedWrite(cpMutex& lock, T& field, T value) {
  cpMutexLocker locker(lock);
  field = value;
}
