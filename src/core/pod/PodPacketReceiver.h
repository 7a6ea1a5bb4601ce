// The receiving half of a packet engine: received bytes in, packets out.
//
// The connection's reader thread appends bytes; the engine thread parses them
// into the packet queue and pops packets for dispatch. Each side holds the
// buffer lock or the queue lock for its own step only, so the two threads
// never see a half-appended chunk or a half-pushed packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/pod/PodPacket.h"
#include "core/pod/PodPacketQueue.h"
#include "core/util/CoreDataStores.h"
#include "core/util/cpMutex.h"

class PodPacketReceiver {
 public:
  // Bytes held unparsed before an append empties the buffer.
  static constexpr size_t kBufferLimit = 1048576;
  // Packets waiting before a push empties the queue.
  static constexpr size_t kQueueLimit = 4096;

  PodPacketReceiver();
  PodPacketReceiver(const PodPacketReceiver&) = delete;
  PodPacketReceiver& operator=(const PodPacketReceiver&) = delete;

  void SetLegacyFraming(bool legacy) { legacy_ = legacy; }
  bool IsLegacyFraming() const { return legacy_; }

  // Reader thread: keeps the bytes for the next parse.
  void Append(const uint8_t* data, size_t count);
  // Engine thread: one pass over the unparsed bytes; the ReceivedMark it
  // parsed up to (what is left is the start of a frame still coming).
  uint64_t Parse();
  // Engine thread: the oldest parsed packet and the stream position of its
  // STX (see ReceivedMark); false when none waits.
  bool Pop(PodPacket* packet, uint64_t* frameStart = nullptr);
  // Drops every unparsed byte and every waiting packet.
  void Flush();

  // Stream position after the last byte appended so far (bytes received
  // since construction). A packet whose frame starts before a mark taken
  // now was received before now.
  uint64_t ReceivedMark();

  size_t UnparsedCount();
  size_t QueuedCount();
  // A copy of the unparsed bytes (for tests and diagnostics).
  std::vector<uint8_t> UnparsedBytesForTesting();

  // The byte buffer's and the packet queue's own locks.
  cpMutex& BufferLock() { return bytes_.mutex(); }
  cpMutex& QueueLock() { return packets_.mutex(); }

 private:
  static void OnPacket(void* context, const PodPacket& packet, size_t frameStart);
  void Push(const PodPacket& packet, uint64_t frameStart);
  void DropFront(size_t count);

  bool legacy_ = false;

  ByteBuffer bytes_;       // kept contiguous from its first element while parsed
  uint64_t consumed_ = 0;  // stream position of the buffer's first byte
  size_t scanFrom_ = 0;    // bytes before it hold no frame start: a flood without STX is scanned once

  PodPacketQueue packets_;
  std::deque<uint64_t> frameStarts_;  // the STX position of each waiting packet
};
