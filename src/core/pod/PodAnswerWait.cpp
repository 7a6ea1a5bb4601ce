/*
 * Waits for one answer to a single write. The constructor registers a packet callback for the
 * command id. Ready checks the engine, the calling thread and its cancel token. Wait sleeps on the
 * condition until OnPacket or Cancelled sets its flag, or until the time-out passes.
 */
#include "core/pod/PodAnswerWait.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/pod/PodCancel.h"
#include "core/pod/PodDevice.h"
#include "core/pod/PodWaitWatch.h"

PodAnswerWait::PodAnswerWait(PodDevice& device, uint16_t commandId) : device_(device), commandId_(commandId) {
  listening_ = device_.RegisterPacketCallback(commandId_, &PodAnswerWait::OnPacket, this);
}

PodAnswerWait::~PodAnswerWait() {
  if (cancel_) cancel_->EndWait();
  if (listening_) device_.UnregisterPacketCallback(commandId_, &PodAnswerWait::OnPacket, this);
}

PodResult PodAnswerWait::Ready() {
  AsyncPod* engine = device_.GetPacketEngine();
  if (!engine || !listening_) return kPodNoEngine;
  if (engine->IsCallingThread()) return kPodWrongThread;
  PodCancelToken* token = PodCancelToken::Current();
  // When BeginWait refuses, cancel_ stays null, so the destructor makes no EndWait call for it.
  if (token && !token->BeginWait([this] { Cancelled(); })) return kPodCancelled;
  cancel_ = token;
  return kPodOk;
}

// The lock analysis cannot follow the lock through the condition's wait.
PodResult PodAnswerWait::Wait(int timeoutMs) JEX_NO_THREAD_SAFETY_ANALYSIS {
  if (PodWaitWatch::IsWatchedThread())
    PodWaitWatch::Record({commandId_, timeoutMs,
                          "the " + device_.GetUnitName() + "'s answer to command " + std::to_string(commandId_)});
  std::unique_lock<std::mutex> lock(mutex_.native());
  // A negative time-out becomes 0, and the predicate is still checked, so an answer that already
  // came returns kPodOk.
  changed_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                    [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return answered_ || cancelled_; });
  // If both flags are set, the answer wins over the cancel.
  if (answered_) return kPodOk;
  return cancelled_ ? kPodCancelled : kPodTimeout;
}

void PodAnswerWait::OnPacket(PodEvent* event) {
  auto* self = static_cast<PodAnswerWait*>(event ? event->GetContext() : nullptr);
  // Events that are not kPodOk (time-out notices among them), or that carry no packet, leave
  // answered_ false.
  if (!self || event->status != kPodOk || !event->packet) return;
  {
    PlainLock lock(self->mutex_);
    self->answered_ = true;
  }
  self->changed_.notify_all();
}

// Called by the token's Cancel, under its lock.
void PodAnswerWait::Cancelled() {
  {
    PlainLock lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}
