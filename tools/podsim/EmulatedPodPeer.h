// An emulated pod behind an emulated FTDI device, in the same process.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/EmulatedPod.h"

namespace podsim {

class EmulatedPodPeer : public jex::ftdi::emulation::EmulatedPeer {
 public:
  // The pod hears the computer only at `baudRate` (0: at every rate).
  explicit EmulatedPodPeer(std::shared_ptr<EmulatedPod> pod, int baudRate = 0);
  ~EmulatedPodPeer() override;

  EmulatedPod& GetPod() { return *pod_; }
  std::shared_ptr<EmulatedPod> GetPodPointer() { return pod_; }

  int GetWorkingBaudRate() const override { return baudRate_; }
  void OnAttached(std::weak_ptr<jex::ftdi::emulation::PeerLink> link) override;
  void OnDetached() override;
  void OnReceived(const uint8_t* data, size_t size) override;

 private:
  std::shared_ptr<EmulatedPod> pod_;
  const int baudRate_;
  PlainMutex linkMutex_;
  std::weak_ptr<jex::ftdi::emulation::PeerLink> link_ JEX_GUARDED_BY(linkMutex_);
};

// A pod peer that also keeps the emulated device its pod belongs to alive.
class KeepAlivePodPeer : public EmulatedPodPeer {
 public:
  KeepAlivePodPeer(std::shared_ptr<EmulatedPod> pod, int baudRate, std::shared_ptr<void> owner)
      : EmulatedPodPeer(std::move(pod), baudRate), owner_(std::move(owner)) {}

 private:
  std::shared_ptr<void> owner_;
};

// The peer of an emulated unit (a class with GetPodPointer()) that keeps it alive.
template <typename Unit>
std::shared_ptr<KeepAlivePodPeer> MakeKeepAlivePeer(std::shared_ptr<Unit> unit, int baudRate) {
  auto pod = unit->GetPodPointer();
  return std::make_shared<KeepAlivePodPeer>(std::move(pod), baudRate, std::move(unit));
}

// The peer of an emulated unit (a class with GetPodPointer() and kBaudRate)
// that keeps it alive. A unit with a peer of its own declares an overload.
template <typename Unit>
std::shared_ptr<jex::ftdi::emulation::EmulatedPeer> MakeEmulatedPeer(std::shared_ptr<Unit> unit) {
  return MakeKeepAlivePeer(std::move(unit), Unit::kBaudRate);
}

// An emulated FTDI device with the unit behind it, described as the unit's
// kDescription unless told otherwise; the device keeps the unit alive.
template <typename Unit>
std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> AddEmulatedDevice(std::shared_ptr<Unit> unit,
                                                                        const std::string& serialNumber,
                                                                        const std::string& description = Unit::kDescription) {
  return jex::ftdi::emulation::AddDevice(description, serialNumber, MakeEmulatedPeer(std::move(unit)));
}

// Adds an emulated FTDI device with a pod behind it. DropLink() on the pod
// unplugs the device and RestoreLink() plugs it back in.
std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> AddEmulatedPodDevice(const std::string& description,
                                                                           const std::string& serialNumber,
                                                                           std::shared_ptr<EmulatedPod> pod,
                                                                           int baudRate = 0);

}  // namespace podsim
