// One picture for display: packed 24-bit RGB, top row first, no row padding.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gst/gst.h>

namespace jex::video {

struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
  int64_t timestampNs = -1;  // the frame's stream time, -1 when unknown
};

// Receives frames for display on a GStreamer streaming thread; must not block.
using FrameReceiver = std::function<void(std::shared_ptr<const VideoFrame>)>;

// A display sink: converts whatever arrives to packed RGB and hands each
// frame to `receiver` on the streaming thread. With `sync` frames are handed
// over at their presentation time (playback); without, as soon as they come
// (live preview), keeping only the newest when the receiver lags.
GstElement* MakeDisplaySink(const FrameReceiver* receiver, bool sync);

}  // namespace jex::video
