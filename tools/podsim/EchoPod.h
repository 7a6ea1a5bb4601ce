// The simplest emulated pod: every byte it hears goes straight back.
#pragma once

#include <memory>
#include <mutex>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/EmulatedDevices.h"

namespace podsim {

class EchoPod : public jex::ftdi::emulation::EmulatedPeer {
 public:
  // 0 hears every rate.
  explicit EchoPod(int workingBaudRate = 0) : workingBaudRate_(workingBaudRate) {}

  int GetWorkingBaudRate() const override { return workingBaudRate_; }
  void OnAttached(std::weak_ptr<jex::ftdi::emulation::PeerLink> link) override;
  void OnDetached() override;
  void OnReceived(const uint8_t* data, size_t size) override;

 private:
  int workingBaudRate_;
  PlainMutex lock_;
  std::weak_ptr<jex::ftdi::emulation::PeerLink> link_ JEX_GUARDED_BY(lock_);
};

}  // namespace podsim
