// Holds a pod's packet thread as a handler that waits for another thread (the
// scoring of an epoch, say) holds it: in its first call, a dispatch of a packet
// of its id or a time-out notice, it waits until the test lets it go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/pod/AsyncPod.h"
#include "support/Wait.h"

namespace podtest {

class PacketThreadHolder {
 public:
  // Registered for packets of `id`; with a time-out (ms) it holds in its first
  // time-out notice instead, whether such a packet comes or not.
  PacketThreadHolder(AsyncPod* engine, int id, unsigned timeoutMs = 0) : engine_(engine), id_(id) {
    registered_ = engine_->RegisterCallback(id, &Callback, this, timeoutMs);
  }
  // Lets go first: a test that fails half-way must not leave the thread held.
  ~PacketThreadHolder() {
    Release();
    if (registered_) engine_->UnregisterCallback(id_, &Callback, this);
  }
  PacketThreadHolder(const PacketThreadHolder&) = delete;
  PacketThreadHolder& operator=(const PacketThreadHolder&) = delete;

  bool IsRegistered() const { return registered_; }
  // True once the packet thread is held; false when that did not happen in time.
  bool WaitUntilHolding(std::chrono::milliseconds timeout = jex::test::kWaitTimeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return holding_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  static void Callback(PodEvent* event) {
    auto* self = static_cast<PacketThreadHolder*>(event->GetContext());
    std::unique_lock<std::mutex> lock(self->mutex_);
    if (self->released_) return;
    self->holding_ = true;
    self->changed_.notify_all();
    self->changed_.wait(lock, [self] { return self->released_; });
  }

  AsyncPod* const engine_;
  const int id_;
  bool registered_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
};

}  // namespace podtest
