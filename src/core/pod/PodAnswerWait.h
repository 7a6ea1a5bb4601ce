// A wait for a device's answer to one write that is never resent: made
// before the write (so an answer that comes at once is not missed), it ends
// with the next packet of the command's id, at the time-out, or when the
// calling thread's cancel token is cancelled. Any packet of that id that
// the engine dispatches after the wait was made counts: the unit answers in
// order, so an answer to an earlier write of the same command comes first.
//
// For a command whose resend could overtake a later write of the same
// command (a level set again meanwhile): the caller writes once, under its
// own lock, and waits outside it. Not on the device's packet thread, which
// would have to deliver the answer.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "core/pod/PodResult.h"
#include "core/util/PlainMutex.h"

class PodDevice;
class PodCancelToken;
class PodEvent;

class PodAnswerWait {
 public:
  // Listens for packets of `commandId` from now on.
  PodAnswerWait(PodDevice& device, uint16_t commandId);
  // Stops listening (waiting for a packet being handled).
  ~PodAnswerWait();
  PodAnswerWait(const PodAnswerWait&) = delete;
  PodAnswerWait& operator=(const PodAnswerWait&) = delete;

  // kPodOk when the caller may write: listening, and not cancelled
  // (kPodCancelled: write nothing; kPodNoEngine: the device has none;
  // kPodWrongThread: on the packet thread).
  PodResult Ready();
  // After the write: waits up to `timeoutMs` for the answer. kPodOk when it
  // came, kPodTimeout, or kPodCancelled. Counted on the watched thread
  // (PodWaitWatch) with that bound.
  PodResult Wait(int timeoutMs);

 private:
  static void OnPacket(PodEvent* event);
  void Cancelled();

  PodDevice& device_;
  const uint16_t commandId_;
  bool listening_ = false;
  PodCancelToken* cancel_ = nullptr;  // the calling thread's, while a wait may be cut short
  PlainMutex mutex_;
  std::condition_variable changed_;  // waits on mutex_.native()
  bool answered_ JEX_GUARDED_BY(mutex_) = false;
  bool cancelled_ JEX_GUARDED_BY(mutex_) = false;
};
