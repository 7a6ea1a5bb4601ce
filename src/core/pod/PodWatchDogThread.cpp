#include "core/pod/PodWatchDogThread.h"

#include <chrono>
#include <string>

#include "core/pod/PodBaseCommands.h"
#include "core/pod/PodDevice.h"
#include "core/util/LogWriter.h"

PodWatchDogThread::PodWatchDogThread(PodDevice* device) {
  SetDevice(device);
  CreateThread();
}

PodWatchDogThread::~PodWatchDogThread() { Stop(); }

void PodWatchDogThread::Stop() {
  {
    // Waits for a tick in progress; none follows.
    cpMutexLocker loop(loopLock_);
    std::lock_guard<std::mutex> sleep(sleepLock_);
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
    unanswered_.store(0);
    if (resetSeen_.exchange(false)) restoreDue_.store(true);
  }
}

bool PodWatchDogThread::Pause() {
  std::unique_lock<std::mutex> lock(sleepLock_);
  wake_.wait_for(lock, std::chrono::milliseconds(tickMs.load()), [this] { return !running_.load(); });
  return running_.load();
}

int PodWatchDogThread::Run() {
  if (!Pause()) return 0;
  do {
    cpMutexLocker loop(loopLock_);
    if (!running_.load()) break;
    cpMutexLocker lock(deviceLock_);
    if (device_) Tick(device_);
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
  device->SendCommand(pod_names::kPing);
  if (unanswered_.fetch_add(1) + 1 > allowedUnanswered.load()) {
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
  LogWriter::Instance().WriteLogLineString("WatchDog of " + device->GetName() + " - " +
                                           device->GetConnectionDescription() + ": " + what);
}
