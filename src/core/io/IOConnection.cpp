/*
 * GetSettings returns a fresh clone of the kept settings under the mutex, or null.
 */
#include "core/io/IOConnection.h"

IOConnection::~IOConnection() = default;

std::unique_ptr<IOConnectionSettings> IOConnection::GetSettings() const {
  cpMutexLocker lock(mutex_);
  return keptSettings_ ? keptSettings_->CloneUnique() : nullptr;
}
