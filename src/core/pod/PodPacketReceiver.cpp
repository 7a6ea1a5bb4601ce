#include "core/pod/PodPacketReceiver.h"

#include "core/pod/PodFrameScanner.h"

PodPacketReceiver::PodPacketReceiver() { bytes_.reserve(10000); }

void PodPacketReceiver::Append(const uint8_t* data, size_t count) {
  if (!data || count == 0) return;
  cpMutexLocker lock(bufferLock_);
  if (bytes_.size() > kBufferLimit) DropFront(bytes_.size());
  bytes_.insert(bytes_.end(), data, data + count);
}

void PodPacketReceiver::Parse() {
  cpMutexLocker lock(bufferLock_);
  if (bytes_.empty()) return;
  size_t keep = ScanPodFrames(bytes_.data(), bytes_.size(), legacy_, &PodPacketReceiver::OnPacket, this);
  DropFront(keep);
}

void PodPacketReceiver::OnPacket(void* context, const PodPacket& packet, size_t frameStart) {
  auto* self = static_cast<PodPacketReceiver*>(context);
  self->Push(packet, self->consumed_ + frameStart);
}

void PodPacketReceiver::Push(const PodPacket& packet, uint64_t frameStart) {
  cpMutexLocker lock(queueLock_);
  if (packets_.size() > kQueueLimit) {
    packets_.clear();
    frameStarts_.clear();
  }
  packets_.push_back(packet);
  frameStarts_.push_back(frameStart);
}

bool PodPacketReceiver::Pop(PodPacket* packet, uint64_t* frameStart) {
  cpMutexLocker lock(queueLock_);
  if (packets_.empty()) return false;
  if (packet) *packet = packets_.front();
  if (frameStart) *frameStart = frameStarts_.front();
  packets_.pop_front();
  frameStarts_.pop_front();
  return true;
}

void PodPacketReceiver::Flush() {
  cpMutexLocker buffer(bufferLock_);
  cpMutexLocker queue(queueLock_);
  packets_.clear();
  frameStarts_.clear();
  DropFront(bytes_.size());
}

uint64_t PodPacketReceiver::ReceivedMark() {
  cpMutexLocker lock(bufferLock_);
  return consumed_ + bytes_.size();
}

size_t PodPacketReceiver::UnparsedCount() {
  cpMutexLocker lock(bufferLock_);
  return bytes_.size();
}

size_t PodPacketReceiver::QueuedCount() {
  cpMutexLocker lock(queueLock_);
  return packets_.size();
}

std::vector<uint8_t> PodPacketReceiver::UnparsedBytes() {
  cpMutexLocker lock(bufferLock_);
  return bytes_;
}

void PodPacketReceiver::DropFront(size_t count) {
  if (count == 0) return;
  if (count > bytes_.size()) count = bytes_.size();
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  consumed_ += count;
}
