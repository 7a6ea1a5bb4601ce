// A peer for tests of emulated devices: keeps what it hears, echoes it back
// when asked to, and works at one baud rate (0: any).
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/ftdi/EmulatedDevices.h"

namespace jex::test {

class RecordingPeer : public jex::ftdi::emulation::EmulatedPeer {
 public:
  explicit RecordingPeer(int workingBaud = 0, bool echo = false) : baud_(workingBaud), echo_(echo) {}

  int GetWorkingBaudRate() const override { return baud_; }
  void OnAttached(std::weak_ptr<jex::ftdi::emulation::PeerLink> link) override {
    std::lock_guard<std::mutex> lock(lock_);
    link_ = link;
  }
  void OnDetached() override {
    std::lock_guard<std::mutex> lock(lock_);
    link_.reset();
  }
  void OnReceived(const uint8_t* data, size_t size) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      heard_.insert(heard_.end(), data, data + size);
    }
    if (echo_) Send(std::vector<uint8_t>(data, data + size));
  }
  void OnListeningChanged(bool listening) override {
    std::lock_guard<std::mutex> lock(lock_);
    listeningChanges_.push_back(listening);
  }

  // Sends to the computer; lost unless the device listens.
  void Send(const std::vector<uint8_t>& bytes) {
    std::shared_ptr<jex::ftdi::emulation::PeerLink> link;
    {
      std::lock_guard<std::mutex> lock(lock_);
      link = link_.lock();
    }
    if (link) link->SendToHost(bytes.data(), bytes.size());
  }
  std::vector<uint8_t> Heard() const {
    std::lock_guard<std::mutex> lock(lock_);
    return heard_;
  }
  std::vector<bool> ListeningChanges() const {
    std::lock_guard<std::mutex> lock(lock_);
    return listeningChanges_;
  }

 private:
  mutable std::mutex lock_;
  int baud_;
  bool echo_;
  std::weak_ptr<jex::ftdi::emulation::PeerLink> link_;
  std::vector<uint8_t> heard_;
  std::vector<bool> listeningChanges_;
};

// Every test starts and ends with no emulated device and no real one listed.
class EmulatedDevicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    jex::ftdi::SetRealDevicesEnabled(false);
    jex::ftdi::emulation::RemoveAllDevices();
    jex::ftdi::emulation::ClearListFailures();
  }
  void TearDown() override {
    jex::ftdi::emulation::RemoveAllDevices();
    jex::ftdi::emulation::ClearListFailures();
    jex::ftdi::emulation::SetInputNotification(true);
    jex::ftdi::SetRealDevicesEnabled(true);
  }
};

}  // namespace jex::test
