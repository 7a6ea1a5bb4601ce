// Keeps the link to a pod alive. Every tick (100 ms) it:
//  1. restores the device when a restore is due (a Ping answer after the
//     device announced a reset);
//  2. pings (when ping is on) and reopens the connection once more than the
//     allowed number of Pings stay unanswered;
//  3. pokes (when poke is on): re-sends "Stream" while the device class
//     reports no data, and reconnects when that goes on; an interval whose
//     bytes still wait behind a held packet thread is judged once the
//     device class has seen them, so a held thread is not taken for silence;
//  4. reconnects when the device class raised the reset flag.
// After every successful reconnection it calls the device's RestoreState.
// Each reconnection and re-stream writes one line to the run's log.
//
// Time is counted in ticks: every pass adds one tick length to the elapsed
// counters, whatever time really passed. Tests shorten the tick and the
// intervals through the public settings.
//
// The thread sleeps through the ticks at which no step can act (with ping and
// poke off, until something changes), counting them as passed: a change of a
// setting, the reset flag, a Ping answer, a reset seen and Stop wake it, and
// the next tick that may act comes on the same grid as before.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <optional>

#include "core/pod/PodEvent.h"
#include "core/pod/PodPacket.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpMutex.h"
#include "core/util/cpThread.h"

class PodDevice;

class PodWatchDogThread final : public cpThread {
 public:
  // A setting whose change wakes the sleeping watchdog, read and written like
  // a std::atomic.
  template <typename T>
  class Setting {
   public:
    Setting(PodWatchDogThread* owner, T value) : owner_(owner), value_(value) {}
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;
    T load() const { return value_.load(); }
    operator T() const { return value_.load(); }  // NOLINT: reads like the atomic it replaces
    void store(T value) {
      value_.store(value);
      owner_->Wake();
    }
    Setting& operator=(T value) {
      store(value);
      return *this;
    }

   private:
    PodWatchDogThread* const owner_;
    std::atomic<T> value_;
  };

  // Binds the watchdog to the device (see SetDevice) and starts the thread,
  // with ping and poke off.
  explicit PodWatchDogThread(PodDevice* device);
  // Stop(), then the object goes.
  ~PodWatchDogThread();
  PodWatchDogThread(const PodWatchDogThread&) = delete;
  PodWatchDogThread& operator=(const PodWatchDogThread&) = delete;

  // Settings. Device classes change them in their constructors; tests shrink
  // them. Switching ping or poke leaves the elapsed times and counts as they are.
  Setting<bool> pingEnabled{this, false};
  Setting<uint32_t> pingInterval{this, 2000};    // ms
  Setting<uint32_t> allowedUnanswered{this, 3};  // Pings
  Setting<bool> pokeEnabled{this, false};
  Setting<uint32_t> pokeInterval{this, 2000};  // ms
  Setting<uint32_t> tickMs{this, 100};         // length of one pass

  // Raised by a device class when its data show that the device was reset:
  // the next tick reconnects and restores.
  Setting<bool> resetFlag{this, false};
  // Poke intervals passed since the device class last saw data; the device
  // class sets it to 0 on every data block with samples. Only its value at a
  // poke counts, so setting it wakes nothing.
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
  // Ticks passed since the thread started, those slept through included.
  uint32_t GetTicksForTesting() const { return ticks_.load(); }
  // Times the thread woke from its sleep (at a tick or for a change).
  uint32_t GetWakesForTesting() const { return wakes_.load(); }
  bool IsRestoreDueForTesting() const { return restoreDue_.load(); }
  // The length (ms) of the sleep in progress, planned with the settings as
  // they are now (UINT64_MAX: until something changes), or 0 when the thread
  // is awake or a change is due to end its sleep.
  uint64_t GetSleepForTesting();
  // A copy of the last packet the device sent.
  PodPacket GetLastPacketForTesting() const;

 protected:
  int Run() override;

 private:
  void HandlePacket(const PodPacket& packet);
  void Tick(PodDevice* device) JEX_REQUIRES(deviceLock_);
  void PingStep(PodDevice* device, uint32_t tick);
  void PokeStep(PodDevice* device, uint32_t tick) JEX_REQUIRES(deviceLock_);
  // Reopens the link and restores the device when that worked.
  bool Reconnect(PodDevice* device);
  void SendStream(PodDevice* device);
  void Log(PodDevice* device, const char* what);
  // Sleeps until the next tick at which a step may act, or until the thread
  // is to end (false); the ticks slept through are counted as passed.
  bool Pause();
  // Ticks from the last one until a step may act, with the settings and
  // counts as they are now (kNever: none until something changes).
  uint32_t TicksUntilWork(uint32_t tick) const;
  // Counts `count` ticks at which no step acted, as passes would have (with
  // ping and poke on or off as given).
  void PassIdleTicks(uint32_t count, uint32_t tick, bool ping, bool poke);
  // Something that may bring a tick's work nearer changed: the sleep is
  // planned again.
  void Wake();
  // The same for a change that makes work due at the next tick.
  void WakeForNextTick();

  static constexpr uint32_t kNever = UINT32_MAX;

  cpMutex loopLock_;
  cpMutex deviceLock_;
  PodDevice* device_ JEX_GUARDED_BY(deviceLock_) = nullptr;
  // The device's received-bytes mark at the end of a poke interval whose
  // bytes the packet thread had not yet handled: the interval is judged once
  // it has (a mark of the device's own engine).
  std::optional<uint64_t> pokeMark_ JEX_GUARDED_BY(deviceLock_);

  uint32_t pingElapsed_ = 0;  // the thread's own
  std::atomic<uint32_t> unanswered_{0};
  uint32_t pokeElapsed_ = 0;  // the thread's own
  std::atomic<bool> restoreDue_{false};
  std::atomic<bool> resetSeen_{false};
  std::atomic<uint32_t> ticks_{0};
  std::atomic<uint32_t> wakes_{0};
  std::chrono::steady_clock::time_point lastTick_;  // the thread's own: when the last tick was due

  mutable PlainMutex lastPacketLock_;
  PodPacket lastPacket_ JEX_GUARDED_BY(lastPacketLock_);

  PlainMutex sleepLock_;
  std::condition_variable_any wake_;
  bool changed_ JEX_GUARDED_BY(sleepLock_) = false;       // a Wake since the sleep was planned
  uint32_t plannedTicks_ JEX_GUARDED_BY(sleepLock_) = 1;  // the sleep's length in ticks
  uint64_t sleepMs_ JEX_GUARDED_BY(sleepLock_) = 0;       // the sleep's length while the thread sleeps
  std::atomic<bool> running_{true};
};
