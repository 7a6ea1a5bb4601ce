/*
 * Connects an EmulatedPod to an emulated FTDI device in the same process. On attach, the pod's
 * output goes to the host through the current peer link, and its link control unplugs or replugs
 * the device. Bytes the host writes go straight to the pod's Receive(). Detaching clears both
 * hooks before forgetting the link, and the destructor also detaches.
 */
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

EmulatedPodPeer::EmulatedPodPeer(std::shared_ptr<EmulatedPod> pod, int baudRate)
    : pod_(std::move(pod)), baudRate_(baudRate) {}

// Detaching here stops the pod from calling into this peer before the peer goes away. SetOutput
// returns only once no call of the old output is still running.
EmulatedPodPeer::~EmulatedPodPeer() { OnDetached(); }

void EmulatedPodPeer::OnAttached(std::weak_ptr<emulation::PeerLink> link) {
  {
    PlainLock lock(linkMutex_);
    link_ = link;
  }
  pod_->SetOutput([this](const std::string& bytes) {
    std::shared_ptr<emulation::PeerLink> host;
    {
      PlainLock lock(linkMutex_);
      host = link_.lock();
    }
    if (host) host->SendToHost(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  });
  pod_->SetLinkControl([link](bool up) {
    // Link control works only when the peer link is an EmulatedDevice; otherwise, or once the link
    // is gone, DropLink and RestoreLink do nothing here.
    auto device = std::dynamic_pointer_cast<emulation::EmulatedDevice>(link.lock());
    if (!device) return;
    if (up)
      device->Replug();
    else
      device->Unplug();
  });
}

void EmulatedPodPeer::OnDetached() {
  pod_->SetOutput(nullptr);
  pod_->SetLinkControl(nullptr);
  PlainLock lock(linkMutex_);
  link_.reset();
}

void EmulatedPodPeer::OnReceived(const uint8_t* data, size_t size) { pod_->Receive(data, size); }

std::shared_ptr<emulation::EmulatedDevice> AddEmulatedPodDevice(const std::string& description,
                                                                const std::string& serialNumber,
                                                                std::shared_ptr<EmulatedPod> pod, int baudRate) {
  return emulation::AddDevice(description, serialNumber, std::make_shared<EmulatedPodPeer>(std::move(pod), baudRate));
}

}  // namespace podsim
