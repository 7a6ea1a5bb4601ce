// Shared by the device, watchdog and boot-loader tests: an emulated pod (with
// an optional boot loader) behind an emulated FTDI device, short intervals,
// and the run log captured in a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodBootloader.h"
#include "core/pod/PodDevice.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/util/LogWriter.h"
#include "podsim/EmulatedBootLoader.h"
#include "podsim/EmulatedPodPeer.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace podtest {

using namespace std::chrono_literals;
namespace emulation = jex::ftdi::emulation;

using jex::test::WaitUntil;

// A pod behind an emulated FTDI device of its own.
struct EmulatedUnit {
  explicit EmulatedUnit(bool legacy = false, bool withBootLoader = false) {
    static std::atomic<int> next{0};
    serial = "DEV" + std::to_string(++next);
    pod = std::make_shared<podsim::EmulatedPod>(legacy);
    if (withBootLoader) {
      loader = podsim::EmulatedBootLoader::Create(pod);
      usb = podsim::AddEmulatedBootLoaderDevice("Device Test Pod", serial, pod, loader);
    } else {
      usb = podsim::AddEmulatedPodDevice("Device Test Pod", serial, pod);
    }
  }
  ~EmulatedUnit() { emulation::RemoveDevice(usb); }
  EmulatedUnit(const EmulatedUnit&) = delete;
  EmulatedUnit& operator=(const EmulatedUnit&) = delete;

  // A new connection to the unit, opened (the caller or a device owns it).
  std::unique_ptr<FTDI_IOConnection> Open() const {
    FTDI_ConnectionSettings settings(usb->GetDescription(), serial, 250000);
    return std::make_unique<FTDI_IOConnection>(&settings);
  }
  // Packets the pod received other than the watchdog's Pings.
  std::vector<podsim::SimPacket> Requests() const {
    std::vector<podsim::SimPacket> requests;
    for (const auto& packet : pod->Received())
      if (packet.id != 2) requests.push_back(packet);
    return requests;
  }

  std::string serial;
  std::shared_ptr<podsim::EmulatedPod> pod;
  std::shared_ptr<podsim::EmulatedBootLoader> loader;
  std::shared_ptr<emulation::EmulatedDevice> usb;
};

// Intervals short enough for tests: a 10 ms watchdog tick, pings and pokes
// every 50 ms; replies wait as long as a loaded machine needs.
inline void Shorten(PodDevice& device) {
  device.GetPacketEngine()->pollInterval = 2;
  device.GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
  PodWatchDogThread* watchdog = device.GetWatchdog();
  watchdog->tickMs = 10;
  watchdog->pingInterval = 50;
  watchdog->pokeInterval = 50;
  PodBootloader& loader = device.GetBootloader()->GetLoader();
  loader.bootloadPauseMs = 5;
  loader.recordPauseMs = 1;
}

// The run log in a temporary file for the length of a test.
class CapturedLog {
 public:
  CapturedLog() : path_(dir_.File("run.log")) { LogWriter::Instance().AttachFile(std::fopen(path_.c_str(), "w")); }
  ~CapturedLog() { LogWriter::Instance().Close(); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int Count(const std::string& part) const {
    const std::string text = Text();
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }

 private:
  jex::test::TempDir dir_;
  std::string path_;
};

}  // namespace podtest
