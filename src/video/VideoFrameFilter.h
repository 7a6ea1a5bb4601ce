// Frame filters: code that looks at every frame of the camera's picture
// registers a filter with a pointer of its own, and the capture pipeline hands
// each frame to every registered filter on its streaming thread.
//
// A frame is packed 24-bit BGR (blue, green, red per pixel), top row first,
// width x height x 3 bytes with no row padding. The filter may read it during
// the call only, and holds up the camera's stream for as long as it runs.
#pragma once

#include <cstdint>

#include "core/util/DataStore.h"
#include "core/util/ThreadAnnotations.h"
#include "core/util/cpMutex.h"

class VideoFrameFilter {
 public:
  virtual ~VideoFrameFilter() = default;
  virtual void FilterFrame(const uint8_t* data, int32_t length, int width, int height, void* userData) = 0;
};

// One registration: the filter (may be null: skipped) and its user data;
// neither is owned by the list. Pointers at their native size.
struct video_filter_user_data_t {
  VideoFrameFilter* filter;
  void* userData;
};

JEX_DATA_STORE_RECORD(VideoFilterUserDataStore_base, video_filter_user_data_t, "video_filter_user_data_t");
JEX_DATA_STORE_WRAPPER(VideoFilterUserDataStore, VideoFilterUserDataStore_base);

// The list of filters and the hand-over. Registration may come from any
// thread, also from inside FilterFrame (the lock is re-entrant).
class VideoFilterController {
 public:
  VideoFilterController() = default;
  virtual ~VideoFilterController();
  VideoFilterController(const VideoFilterController&) = delete;
  VideoFilterController& operator=(const VideoFilterController&) = delete;

  void AddFilter(VideoFrameFilter* filter, void* userData);
  // Removes the first registration of that filter and user data; false when none.
  bool RemoveFilter(VideoFrameFilter* filter, void* userData);
  uint32_t GetFilterCount();

  // Calls every filter with the frame, in registration order, when length is
  // width x height x 3 (sizes taken modulo 65536); other frames are dropped.
  void DispatchFrameToFilters(const uint8_t* data, int32_t length, uint16_t width, uint16_t height);

  cpMutex& GetFilterMutexForTesting() { return mutex_; }

 private:
  cpMutex mutex_;  // guards filters_
  VideoFilterUserDataStore filters_;
};
