// An emulated wireless receiver on an emulated FTDI device, and the p5463
// opened on it with time-outs short enough for tests; a listener that
// records the samples of the receiver's data streams.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodWatchDogThread.h"
#include "devices/rf/p5463.h"
#include "podsim/EmulatedReceiver.h"
#include "support/Wait.h"

namespace rftest {

using namespace std::chrono_literals;
using jex::test::WaitUntil;
namespace emulation = jex::ftdi::emulation;

inline std::string NextSerial() {
  static std::atomic<int> next{0};
  return "RF" + std::to_string(++next);
}

// The receiver and its FTDI device; no pods until a test adds them.
struct EmulatedReceiverOnUsb {
  explicit EmulatedReceiverOnUsb(uint16_t type = 17)
      : receiver(std::make_shared<podsim::EmulatedReceiver>(type)), serial(NextSerial()) {
    usb = podsim::AddEmulatedDevice(receiver, serial);
  }
  ~EmulatedReceiverOnUsb() { emulation::RemoveDevice(usb); }
  EmulatedReceiverOnUsb(const EmulatedReceiverOnUsb&) = delete;
  EmulatedReceiverOnUsb& operator=(const EmulatedReceiverOnUsb&) = delete;

  std::unique_ptr<FTDI_IOConnection> Open(int baudRate = p5463::kBaudRate) const {
    FTDI_ConnectionSettings settings(usb->GetDescription(), serial, baudRate);
    return std::make_unique<FTDI_IOConnection>(&settings);
  }
  // A p5463 of the receiver's type on a connection of its own; replies within
  // `replyMs`, one resend, no watchdog pings (tests count the commands).
  PodDevicePtr<p5463> Connect(int replyMs = jex::test::kReplyWaitMs) const {
    auto device = MakePodDevice<p5463>(receiver->GetDeviceType());
    // Attaching turns pings on, and the first goes out at the next tick: a
    // tick of a minute keeps it from going before pings are off again.
    device->GetWatchdog()->tickMs = 60000;
    device->AttachConnection(Open());
    device->GetPacketEngine()->pollInterval = 2;
    device->GetPacketEngine()->replyTimeout = replyMs;
    device->GetPacketEngine()->retries = 1;
    device->SetPingEnabled(false);
    device->GetWatchdog()->tickMs = 10;
    return device;
  }
  podsim::EmulatedPod& pod() { return receiver->GetPod(); }
  int Count(const std::string& command) const { return receiver->GetPod().CountReceived(command); }

  std::shared_ptr<podsim::EmulatedReceiver> receiver;
  std::string serial;
  std::shared_ptr<emulation::EmulatedDevice> usb;
};

// Records (stream, value) of every data event of the receiver's data streams.
class SampleRecorder : public DataStreamListener {
 public:
  explicit SampleRecorder(p5463& receiver) : receiver_(receiver) {
    for (int s = 0; s < p5463::kStreamCount; ++s) receiver_.GetDataStream(s)->AddListener(this);
  }
  ~SampleRecorder() override {
    for (int s = 0; s < p5463::kStreamCount; ++s) receiver_.GetDataStream(s)->RemoveListener(this);
  }
  void OnDataStreamEvent(data_stream_event_t* event) override {
    if (event->change_kind != DATA_STREAM_DATA || !event->value) return;
    double value = 0;
    event->value->GetValue(&value);
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back({event->channel, value});
  }
  struct Sample {
    int stream;
    double value;
  };
  std::vector<Sample> Take() {
    std::vector<Sample> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(values_);
    return taken;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
  }
  bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return WaitUntil([&] { return Count() >= count; }, timeout);
  }

 private:
  p5463& receiver_;
  std::mutex mutex_;
  std::vector<Sample> values_;
};

}  // namespace rftest
