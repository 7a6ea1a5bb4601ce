#include "core/pod/PodWatchDogThread.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/pod/AsyncPod.h"
#include "core/pod/PodBaseCommands.h"
#include "core/pod/PodDevice.h"
#include "core/util/LogWriter.h"

PodWatchDogThread::PodWatchDogThread(PodDevice* device) {
  SetDevice(device);
  CreateThread("pod-watchdog");
}

PodWatchDogThread::~PodWatchDogThread() { Stop(); }

void PodWatchDogThread::Stop() {
  {
    // Waits for a tick in progress; none follows.
    cpMutexLocker loop(loopLock_);
    PlainLock sleep(sleepLock_);
    running_.store(false);
  }
  wake_.notify_all();
  SetDevice(nullptr);
  WaitForThread();
}

void PodWatchDogThread::SetDevice(PodDevice* device) {
  cpMutexLocker lock(deviceLock_);
  if (device_ && device_->GetPacketEngine())
    device_->GetPacketEngine()->UnregisterCallback(kPodAnyId, &PodWatchDogThread::OnPacket, this);
  device_ = device;
  pokeMark_.reset();
  if (device_ && device_->GetPacketEngine())
    device_->GetPacketEngine()->RegisterCallback(kPodAnyId, &PodWatchDogThread::OnPacket, this);
}

PodPacket PodWatchDogThread::GetLastPacketForTesting() const {
  PlainLock lock(lastPacketLock_);
  return lastPacket_;
}

void PodWatchDogThread::OnPacket(PodEvent* event) {
  auto* self = static_cast<PodWatchDogThread*>(event ? event->GetContext() : nullptr);
  if (!self || !event->packet) return;
  self->HandlePacket(*event->packet);
}

void PodWatchDogThread::HandlePacket(const PodPacket& packet) {
  {
    PlainLock lock(lastPacketLock_);
    lastPacket_ = packet;
  }
  // The device's "Reset" (or the engine's notice of a reopened link, which
  // has the same id); the next Ping answer makes the restore due.
  if (packet.id == kPodResetId) resetSeen_.store(true);
  if (packet.id == kPodPingId) {
    const bool wasUnanswered = unanswered_.exchange(0) != 0;
    const bool restore = resetSeen_.exchange(false);
    if (restore) restoreDue_.store(true);
    // The next Ping, or the restore, is now due at the next tick.
    if (wasUnanswered || restore) WakeForNextTick();
  }
}

void PodWatchDogThread::Wake() {
  {
    PlainLock lock(sleepLock_);
    changed_ = true;
  }
  wake_.notify_all();
}

void PodWatchDogThread::WakeForNextTick() {
  {
    PlainLock lock(sleepLock_);
    // A thread that wakes at the next tick anyway (every tick while Pings
    // are answered) is left asleep.
    if (plannedTicks_ <= 1) return;
    changed_ = true;
  }
  wake_.notify_all();
}

uint32_t PodWatchDogThread::TicksUntilWork(uint32_t tick) const {
  if (restoreDue_.load() || resetFlag.load()) return 1;
  // A step acts at the first tick that takes its elapsed time past its limit
  // (the same unsigned sums as the steps themselves).
  const auto until = [tick](uint32_t elapsed, uint32_t limit) -> uint32_t {
    return elapsed >= limit ? 1 : (limit - elapsed) / tick + 1;
  };
  uint32_t ticks = kNever;
  // The tick after a Ping is kept: the answer, which makes the next Ping due
  // at once, usually comes within it, and then needs no wake of its own.
  if (pingEnabled.load() && pingElapsed_ == 0) return 1;
  if (pingEnabled.load()) ticks = std::min(ticks, until(pingElapsed_, pingInterval.load() * unanswered_.load()));
  if (pokeEnabled.load()) ticks = std::min(ticks, until(pokeElapsed_, pokeInterval.load()));
  return ticks;
}

void PodWatchDogThread::PassIdleTicks(uint32_t count, uint32_t tick, bool ping, bool poke) {
  if (count == 0) return;
  ticks_.fetch_add(count);
  if (ping) pingElapsed_ += count * tick;
  if (poke) pokeElapsed_ += count * tick;
}

// The sleep lock is let go and taken again inside the condition's wait.
bool PodWatchDogThread::Pause() JEX_NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<PlainMutex> lock(sleepLock_);
  const auto stopOrChange = [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return changed_ || !running_.load(); };
  for (;;) {
    if (!running_.load()) return false;
    changed_ = false;
    const uint32_t tick = std::max<uint32_t>(1, tickMs.load());
    const std::chrono::milliseconds length(tick);
    // The ticks slept through count as passed with ping and poke as they
    // were: switching either wakes the thread.
    const bool ping = pingEnabled.load(), poke = pokeEnabled.load();
    const uint32_t ticks = TicksUntilWork(tick);
    plannedTicks_ = ticks;
    sleepMs_ = ticks == kNever ? UINT64_MAX : static_cast<uint64_t>(ticks) * tick;
    if (ticks == kNever) {
      wake_.wait(lock, stopOrChange);
      sleepMs_ = 0;
    } else {
      const auto due = lastTick_ + length * ticks;
      const bool woken = wake_.wait_until(lock, due, stopOrChange);
      sleepMs_ = 0;
      if (!woken) {
        wakes_.fetch_add(1);
        PassIdleTicks(ticks - 1, tick, ping, poke);
        return true;
      }
    }
    if (!running_.load()) return false;
    wakes_.fetch_add(1);
    // A change: the whole ticks passed meanwhile had nothing to do; the
    // next is planned again from the last of them.
    const auto now = std::chrono::steady_clock::now();
    const auto passed = now > lastTick_ ? static_cast<uint32_t>((now - lastTick_) / length) : 0u;
    PassIdleTicks(passed, tick, ping, poke);
    lastTick_ += length * passed;
  }
}

// The thread holds the sleep lock from planning its sleep until the wait lets
// go of it, and every change of a setting marks itself under the same lock.
uint64_t PodWatchDogThread::GetSleepForTesting() {
  PlainLock lock(sleepLock_);
  return changed_ ? 0 : sleepMs_;
}

int PodWatchDogThread::Run() {
  // Each tick comes one tick length after the last one ended, as it always has.
  lastTick_ = std::chrono::steady_clock::now();
  if (!Pause()) return 0;
  do {
    {
      cpMutexLocker loop(loopLock_);
      if (!running_.load()) break;
      cpMutexLocker lock(deviceLock_);
      if (device_) Tick(device_);
    }
    lastTick_ = std::chrono::steady_clock::now();
  } while (Pause());
  return 0;
}

void PodWatchDogThread::Tick(PodDevice* device) {
  ticks_.fetch_add(1);
  const uint32_t tick = tickMs.load();
  if (restoreDue_.exchange(false)) device->RestoreState();
  if (pingEnabled.load()) PingStep(device, tick);
  if (pokeEnabled.load()) PokeStep(device, tick);
  if (resetFlag.load()) {
    Log(device, "Reconnecting");
    Reconnect(device);
    resetFlag.store(false);
  }
}

void PodWatchDogThread::PingStep(PodDevice* device, uint32_t tick) {
  pingElapsed_ += tick;
  const uint32_t unanswered = unanswered_.load();
  if (pingElapsed_ <= pingInterval.load() * unanswered) return;
  // Counted before it goes out: an answer handled before the send returns
  // must find it counted, or it would leave an answered Ping unanswered.
  const uint32_t pending = unanswered_.fetch_add(1) + 1;
  device->SendCommand(pod_names::kPing);
  if (pending > allowedUnanswered.load()) {
    const bool reopened = Reconnect(device);
    Log(device, reopened ? "Ping: Reconnecting, OK" : "Ping: Reconnecting, Fail");
    // Streaming comes back only where it was asked for.
    if (device->IsStreaming() && device->GetStreamCount() > 0) SendStream(device);
    unanswered_.store(0);
  }
  pingElapsed_ = 0;
}

void PodWatchDogThread::PokeStep(PodDevice* device, uint32_t tick) {
  pokeElapsed_ += tick;
  if (pokeElapsed_ <= pokeInterval.load()) return;
  // Bytes received by now that still wait for the packet thread (held by a
  // long dispatch) may hold data that clear the count: the interval is
  // judged at the first tick after they were handled, not taken for silence.
  if (AsyncPod* engine = device->GetPacketEngine()) {
    if (!pokeMark_) pokeMark_ = engine->GetReceivedMark();
    if (engine->GetHandledMark() < *pokeMark_) return;
  }
  pokeMark_.reset();
  const uint32_t count = pokeCount.load();
  if (count >= 1) {
    Log(device, "Poke:  Restreaming");
    SendStream(device);
  }
  if (count >= 5) {
    Reconnect(device);
    Log(device, "Poke:  Reconnecting");
    Reconnect(device);
    SendStream(device);
    pokeCount.store(0);
  }
  pokeCount.fetch_add(1);
  pokeElapsed_ = 0;
}

bool PodWatchDogThread::Reconnect(PodDevice* device) {
  if (!device->GetConnection() || !device->ReopenConnection()) return false;
  device->RestoreState();
  return true;
}

void PodWatchDogThread::SendStream(PodDevice* device) {
  const uint8_t enable = 1;
  device->SendCommand(pod_names::kStream, &enable);
}

void PodWatchDogThread::Log(PodDevice* device, const char* what) {
  LogWriter::Instance().WriteLogLineString("WatchDog of " + device->GetUnitName() + " - " +
                                           device->GetConnectionDescription() + ": " + what);
}
