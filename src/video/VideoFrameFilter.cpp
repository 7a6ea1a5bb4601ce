/*
 * Keeps the frame-filter registrations in a store guarded by a re-entrant mutex and hands each
 * frame to them in order. The two macros produce the store code for the registration record. Every
 * method takes the same lock, so registration, counting and dispatch never overlap, except when a
 * filter re-enters from inside its own call.
 */
#include "video/VideoFrameFilter.h"

JEX_DATA_STORE_INSTANTIATE(VideoFilterUserDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(VideoFilterUserDataStore_base);

VideoFilterController::~VideoFilterController() {
  cpMutexLocker lock(mutex_);
  // Taking the lock first makes the clear wait for a dispatch running on another thread.
  filters_.Clear();
}

void VideoFilterController::AddFilter(VideoFrameFilter* filter, void* userData) {
  cpMutexLocker lock(mutex_);
  filters_.PushBack(video_filter_user_data_t{filter, userData});
}

bool VideoFilterController::RemoveFilter(VideoFrameFilter* filter, void* userData) {
  cpMutexLocker lock(mutex_);
  // Both the filter and the user data must match, so one filter registered with two pointers
  // counts as two registrations.
  int at = filters_.IndexOf(video_filter_user_data_t{filter, userData});
  if (at < 0) return false;
  filters_.RemoveAt(static_cast<uint32_t>(at));
  return true;
}

uint32_t VideoFilterController::GetFilterCount() {
  cpMutexLocker lock(mutex_);
  return filters_.GetCount();
}

void VideoFilterController::DispatchFrameToFilters(const uint8_t* data, int32_t length, uint16_t width,
                                                   uint16_t height) {
  cpMutexLocker lock(mutex_);
  // Computed in 64 bits, because 65535 x 65535 x 3 does not fit in int32. For 640x480, length must
  // be 921600.
  if (static_cast<int64_t>(length) != static_cast<int64_t>(width) * height * 3) return;
  // The count is read again after every call: a filter may add or remove.
  for (uint32_t i = 0; i < filters_.GetCount(); ++i) {
    video_filter_user_data_t entry = filters_.Get(i);
    if (entry.filter) entry.filter->FilterFrame(data, length, width, height, entry.userData);
  }
}
