// Keeps the link to a pod alive. Every tick (100 ms) it:
//  1. restores the device when a restore is due (a Ping answer after the
//     device announced a reset);
//  2. pings (when ping is on) and reopens the connection once more than the
//     allowed number of Pings stay unanswered;
//  3. pokes (when poke is on): re-sends "Stream" while the device class
//     reports no data, and reconnects when that goes on;
//  4. reconnects when the device class raised the reset flag.
// After every successful reconnection it calls the device's RestoreState.
// Each reconnection and re-stream writes one line to the run's log.
//
// Time is counted in ticks: every pass adds one tick length to the elapsed
// counters, whatever time really passed. Tests shorten the tick and the
// intervals through the public settings.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/pod/PodEvent.h"
#include "core/pod/PodPacket.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpMutex.h"
#include "core/util/cpThread.h"

class PodDevice;

class PodWatchDogThread final : public cpThread {
 public:
  // Binds the watchdog to the device (see SetDevice) and starts the thread,
  // with ping and poke off.
  explicit PodWatchDogThread(PodDevice* device);
  // Stop(), then the object goes.
  ~PodWatchDogThread();
  PodWatchDogThread(const PodWatchDogThread&) = delete;
  PodWatchDogThread& operator=(const PodWatchDogThread&) = delete;

  // Settings. Device classes change them in their constructors; tests shrink
  // them. Switching ping or poke leaves the elapsed times and counts as they are.
  std::atomic<bool> pingEnabled{false};
  std::atomic<uint32_t> pingInterval{2000};    // ms
  std::atomic<uint32_t> allowedUnanswered{3};  // Pings
  std::atomic<bool> pokeEnabled{false};
  std::atomic<uint32_t> pokeInterval{2000};  // ms
  std::atomic<uint32_t> tickMs{100};         // length of one pass

  // Raised by a device class when its data show that the device was reset:
  // the next tick reconnects and restores.
  std::atomic<bool> resetFlag{false};
  // Poke intervals passed since the device class last saw data; the device
  // class sets it to 0 on every data block with samples.
  std::atomic<uint32_t> pokeCount{0};

  // Moves the watchdog to another device (null: none): its packet callback
  // leaves the old device's packet engine and joins the new one's.
  void SetDevice(PodDevice* device);

  // Ends the loop and waits for the thread; after it the device is no longer
  // called. A tick in progress (a restore, say) is finished first. Safe to
  // call more than once.
  void Stop();

  // Packet callback (the packet engine's thread): Ping answers (id 2) and
  // resets (id 3). Takes none of the watchdog's locks.
  static void OnPacket(PodEvent* event);

  // For tests.
  uint32_t GetUnansweredPingsForTesting() const { return unanswered_.load(); }
  // Ticks done with a device since the thread started.
  uint32_t GetTicksForTesting() const { return ticks_.load(); }
  bool IsRestoreDueForTesting() const { return restoreDue_.load(); }
  // A copy of the last packet the device sent.
  PodPacket GetLastPacketForTesting() const;

 protected:
  int Run() override;

 private:
  void HandlePacket(const PodPacket& packet);
  void Tick(PodDevice* device);
  void PingStep(PodDevice* device, uint32_t tick);
  void PokeStep(PodDevice* device, uint32_t tick);
  // Reopens the link and restores the device when that worked.
  bool Reconnect(PodDevice* device);
  void SendStream(PodDevice* device);
  void Log(PodDevice* device, const char* what);
  // Sleeps one tick; false once the thread is to end.
  bool Pause();

  cpMutex loopLock_;
  cpMutex deviceLock_;
  PodDevice* device_ JEX_GUARDED_BY(deviceLock_) = nullptr;

  uint32_t pingElapsed_ = 0;  // the thread's own
  std::atomic<uint32_t> unanswered_{0};
  uint32_t pokeElapsed_ = 0;  // the thread's own
  std::atomic<bool> restoreDue_{false};
  std::atomic<bool> resetSeen_{false};
  std::atomic<uint32_t> ticks_{0};

  mutable PlainMutex lastPacketLock_;
  PodPacket lastPacket_ JEX_GUARDED_BY(lastPacketLock_);

  std::mutex sleepLock_;
  std::condition_variable wake_;
  std::atomic<bool> running_{true};
};
