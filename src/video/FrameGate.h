// Stands between a player and its display: while closed it keeps only the
// newest picture instead of passing it on. A part that loads prerolls at its
// start, and a seek follows at once; holding that first picture back spares
// the display a picture that is replaced a moment later.
//
// Threads: Receive is called on GStreamer's streaming threads, the rest on
// the player's thread. The display is called with the gate's lock held, so
// pictures reach it in the order they came; it must not block.
#pragma once

#include <memory>

#include "core/util/PlainMutex.h"
#include "video/VideoFrame.h"

namespace jex::video {

class FrameGate {
 public:
  void SetDisplay(FrameReceiver display);
  // The receiver for the player; it refers to this gate.
  FrameReceiver Receiver();

  // From now on pictures are kept back (only the newest).
  void Close();
  // Passes pictures on again; returns the one kept back, if any, without
  // showing it.
  std::shared_ptr<const VideoFrame> Open();
  // Shows a picture kept back by Open (when the step that was to replace it
  // failed).
  void Show(std::shared_ptr<const VideoFrame> frame);

 private:
  void Receive(std::shared_ptr<const VideoFrame> frame);

  PlainMutex mutex_;
  FrameReceiver display_ JEX_GUARDED_BY(mutex_);
  bool closed_ JEX_GUARDED_BY(mutex_) = false;
  std::shared_ptr<const VideoFrame> kept_ JEX_GUARDED_BY(mutex_);
};

}  // namespace jex::video
