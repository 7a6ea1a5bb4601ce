/*
 * Buffers received bytes under the buffer lock and scans them into packets with ScanPodFrames.
 * Each packet is queued under the queue lock together with its absolute stream position. consumed_
 * counts the bytes dropped from the buffer's front, so consumed_ plus a buffer index gives a
 * stream position, and DropFront is the only place that advances it. scanFrom_ records, relative
 * to the buffer's front, how far earlier scans found no frame start.
 */
#include "core/pod/PodPacketReceiver.h"

#include <cstring>

#include "core/pod/PodFrameScanner.h"

PodPacketReceiver::PodPacketReceiver() { bytes_.reserve(10000); }

void PodPacketReceiver::Append(const uint8_t* data, size_t count) {
  if (!data || count == 0) return;
  cpMutexLocker lock(bytes_.mutex());
  // Past the limit, every unparsed byte is discarded before the new chunk goes in, and those bytes
  // still count as consumed.
  if (bytes_.count() > kBufferLimit) DropFront(bytes_.count());
  const uint32_t present = bytes_.count();
  const auto n = static_cast<uint32_t>(count);
  if (bytes_.reserve(present + n) != DATA_STORE_OK || bytes_.make_contiguous() != DATA_STORE_OK) return;
  bytes_.at(present + n - 1);  // raises the count over the new bytes
  std::memcpy(&bytes_.at(present), data, count);
}

uint64_t PodPacketReceiver::Parse() {
  cpMutexLocker lock(bytes_.mutex());
  if (bytes_.make_contiguous() != DATA_STORE_OK || bytes_.count() == 0) return consumed_;
  // The mark is taken before any drop, so it covers every byte this pass looked at.
  const uint64_t mark = consumed_ + bytes_.count();
  size_t resume = 0;
  size_t keep =
      ScanPodFrames(bytes_.slot(0), bytes_.count(), legacy_, &PodPacketReceiver::OnPacket, this, scanFrom_, &resume);
  DropFront(keep);
  // resume and keep are offsets from before the drop, so subtracting keep moves resume onto the
  // new front: keep 40 and resume 100 give scanFrom_ 60.
  scanFrom_ = resume - keep;
  return mark;
}

void PodPacketReceiver::OnPacket(void* context, const PodPacket& packet, size_t frameStart) {
  auto* self = static_cast<PodPacketReceiver*>(context);
  // The scanner's frameStart is a buffer offset; it is still valid here because dropping happens
  // only after the scan returns.
  self->Push(packet, self->consumed_ + frameStart);
}

void PodPacketReceiver::Push(const PodPacket& packet, uint64_t frameStart) {
  cpMutexLocker lock(packets_.mutex());
  if (packets_.count() > kQueueLimit) {
    packets_.clear();
    frameStarts_.clear();
  }
  // A position is stored only when the push succeeds, so frameStarts_ stays the same length as the
  // queue.
  if (packets_.push_tail(packet) == DATA_STORE_OK) frameStarts_.push_back(frameStart);
}

bool PodPacketReceiver::Pop(PodPacket* packet, uint64_t* frameStart) {
  cpMutexLocker lock(packets_.mutex());
  if (packets_.pop_head(packet) != DATA_STORE_OK) return false;
  if (frameStart) *frameStart = frameStarts_.front();
  frameStarts_.pop_front();
  return true;
}

void PodPacketReceiver::Flush() {
  // Takes the buffer lock before the queue lock, in the same order as Parse, which holds the
  // buffer lock while OnPacket takes the queue lock.
  cpMutexLocker buffer(bytes_.mutex());
  cpMutexLocker queue(packets_.mutex());
  packets_.clear();
  frameStarts_.clear();
  DropFront(bytes_.count());
}

uint64_t PodPacketReceiver::ReceivedMark() {
  cpMutexLocker lock(bytes_.mutex());
  return consumed_ + bytes_.count();
}

size_t PodPacketReceiver::UnparsedCount() {
  cpMutexLocker lock(bytes_.mutex());
  return bytes_.count();
}

size_t PodPacketReceiver::QueuedCount() {
  cpMutexLocker lock(packets_.mutex());
  return packets_.count();
}

std::vector<uint8_t> PodPacketReceiver::UnparsedBytesForTesting() {
  cpMutexLocker lock(bytes_.mutex());
  std::vector<uint8_t> copy(bytes_.count());
  for (uint32_t i = 0; i < bytes_.count(); ++i) bytes_.get(i, &copy[i]);
  return copy;
}

void PodPacketReceiver::DropFront(size_t count) {
  if (count == 0) return;
  if (count >= bytes_.count()) {
    consumed_ += bytes_.count();
    bytes_.clear();
    scanFrom_ = 0;
    return;
  }
  // The ring moves its head; the next append or parse closes the gap with one move.
  for (size_t i = 0; i < count; ++i) bytes_.pop_head(nullptr);
  consumed_ += count;
}
