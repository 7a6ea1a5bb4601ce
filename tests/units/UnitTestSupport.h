// Emulated units behind emulated FTDI devices, and the device classes opened
// on them with time-outs short enough for tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodWatchDogThread.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "podsim/SimWire.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace unittest {

using namespace std::chrono_literals;
namespace emulation = jex::ftdi::emulation;

using jex::test::WaitUntil;
using podtest::CapturedLog;

// A fresh serial number made of digits, so that it also reads back as one.
inline std::string NextSerial() {
  static std::atomic<int> next{100000};
  return std::to_string(++next);
}

inline std::unique_ptr<FTDI_IOConnection> OpenFtdi(const std::shared_ptr<emulation::EmulatedDevice>& usb, int baudRate) {
  FTDI_ConnectionSettings settings(usb->GetDescription(), usb->GetSerialNumber(), baudRate);
  return std::make_unique<FTDI_IOConnection>(&settings);
}

// Every request of one command the emulated pod received, as packets.
inline std::vector<podsim::SimPacket> RequestsOf(const podsim::EmulatedPod& pod, unsigned id) {
  std::vector<podsim::SimPacket> found;
  for (const auto& packet : pod.Received())
    if (packet.id == id) found.push_back(packet);
  return found;
}

// An emulated 5730 on its own FTDI device.
struct Emulated5730Unit {
  explicit Emulated5730Unit(podsim::Emulated5730::Options options = {}) {
    unit = std::make_shared<podsim::Emulated5730>(options);
    serial = NextSerial();
    usb = podsim::AddEmulatedDevice(unit, serial);
  }
  ~Emulated5730Unit() { emulation::RemoveDevice(usb); }
  podsim::EmulatedPod& pod() { return unit->GetPod(); }

  std::shared_ptr<podsim::Emulated5730> unit;
  std::string serial;
  std::shared_ptr<emulation::EmulatedDevice> usb;
};

// An emulated 5790 on its own FTDI device.
struct Emulated5790Unit {
  Emulated5790Unit() {
    unit = std::make_shared<podsim::Emulated5790>();
    serial = NextSerial();
    usb = podsim::AddEmulatedDevice(unit, serial);
  }
  ~Emulated5790Unit() { emulation::RemoveDevice(usb); }
  podsim::EmulatedPod& pod() { return unit->GetPod(); }

  std::shared_ptr<podsim::Emulated5790> unit;
  std::string serial;
  std::shared_ptr<emulation::EmulatedDevice> usb;
};

// Stops a 5790's restore where its speed is due (its state sent, its pause
// passed) until the test lets it go, and tells when the restore is done: a
// test places a command inside the restore's pause.
class RestoreGate {
 public:
  explicit RestoreGate(Rotavex& unit) : unit_(unit) {
    unit_.SetRestoreHookForTesting([this](Rotavex::RestorePoint point) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (point == Rotavex::RestorePoint::kDone) {
        ++done_;
      } else {
        ++reached_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
      }
      changed_.notify_all();
    });
  }
  ~RestoreGate() {
    Open();
    unit_.SetRestoreHookForTesting(nullptr);
  }
  RestoreGate(const RestoreGate&) = delete;
  RestoreGate& operator=(const RestoreGate&) = delete;

  // A restore waits where its speed is due.
  bool Reached() { return Count(reached_) > 0; }
  // Restores let go from now on.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // How many restores are done.
  int Done() { return Count(done_); }

 private:
  int Count(const int& counter) {
    std::lock_guard<std::mutex> lock(mutex_);
    return counter;
  }

  Rotavex& unit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reached_ = 0;
  int done_ = 0;
  bool open_ = false;
};

// Short time-outs: replies within `replyMs`, a 10 ms watchdog tick.
inline void Shorten(PodDevice& device, int replyMs) {
  device.GetPacketEngine()->pollInterval = 2;
  device.GetPacketEngine()->replyTimeout = replyMs;
  if (PodWatchDogThread* watchdog = device.GetWatchdog()) {
    watchdog->tickMs = 10;
    watchdog->pingInterval = 2000;
    watchdog->pokeInterval = 2000;
  }
}

}  // namespace unittest
