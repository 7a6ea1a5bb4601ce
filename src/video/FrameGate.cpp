/*
 * Implements the gate with one mutex over the display, the closed flag and the kept picture, so
 * Receive on streaming threads and the player's calls never see them half-changed.
 */
#include "video/FrameGate.h"

namespace jex::video {

void FrameGate::SetDisplay(FrameReceiver display) {
  PlainLock lock(mutex_);
  display_ = std::move(display);
}

FrameReceiver FrameGate::Receiver() {
  return [this](std::shared_ptr<const VideoFrame> frame) { Receive(std::move(frame)); };
}

void FrameGate::Receive(std::shared_ptr<const VideoFrame> frame) {
  PlainLock lock(mutex_);
  if (closed_) {
    // Replaces any picture kept earlier, so only the newest survives; nothing reaches the display
    // while closed.
    kept_ = std::move(frame);
  } else if (display_) {
    display_(std::move(frame));
  }
}

void FrameGate::Close() {
  PlainLock lock(mutex_);
  closed_ = true;
}

std::shared_ptr<const VideoFrame> FrameGate::Open() {
  PlainLock lock(mutex_);
  closed_ = false;
  // The move leaves kept_ empty, so a second Open returns null.
  return std::move(kept_);
}

void FrameGate::Show(std::shared_ptr<const VideoFrame> frame) {
  PlainLock lock(mutex_);
  if (frame && display_) display_(std::move(frame));
}

}  // namespace jex::video
