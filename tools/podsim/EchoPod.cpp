/*
 * Echoes every byte it receives back to the host over its current link, if one is attached.
 */
#include "podsim/EchoPod.h"

namespace podsim {

void EchoPod::OnAttached(std::weak_ptr<jex::ftdi::emulation::PeerLink> link) {
  PlainLock lock(lock_);
  link_ = std::move(link);
}

void EchoPod::OnDetached() {
  PlainLock lock(lock_);
  link_.reset();
}

void EchoPod::OnReceived(const uint8_t* data, size_t size) {
  std::shared_ptr<jex::ftdi::emulation::PeerLink> link;
  {
    PlainLock lock(lock_);
    // Only the link is copied under the lock, so SendToHost runs without holding lock_.
    link = link_.lock();
  }
  if (link) link->SendToHost(data, size);
}

}  // namespace podsim
