// The preamplifier family's emulated pods on emulated FTDI devices, the
// device classes opened on them with short time-outs, and recorders of what
// the devices publish.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodDeviceFixture.h"
#include "core/pod/PodWatchDogThread.h"
#include "core/streams/DataStream.h"
#include "podsim/Emulated5310.h"
#include "podsim/Emulated5900.h"
#include "podsim/EmulatedBiasSetter.h"
#include "podsim/EmulatedZenth.h"
#include "support/Wait.h"

namespace preamptest {

using namespace std::chrono_literals;
namespace emulation = jex::ftdi::emulation;
using jex::test::WaitUntil;

// Each emulated FTDI device gets its own serial from a process-wide atomic counter, so fixtures
// alive together never collide; the first one is 310001.
inline std::string NextSerial() {
  static std::atomic<int> next{310000};
  return std::to_string(++next);
}

// An emulated unit on its own FTDI device; `Open` makes a connection at a rate.
template <typename Unit>
struct OnUsb {
  // `add` registers the new unit on an emulated FTDI device under the serial and description and
  // returns that device; unit and serial are set in the initializer list, so both are ready when
  // the body calls it.
  template <typename Add>
  OnUsb(Add add, const char* description) : unit(std::make_shared<Unit>()), serial(NextSerial()) {
    usb = add(unit, serial, description);
  }
  // Removing the emulated device when the fixture dies keeps later tests from finding a stale unit
  // under the same description.
  ~OnUsb() { emulation::RemoveDevice(usb); }
  // No copies: two copies would each remove the same emulated device.
  OnUsb(const OnUsb&) = delete;
  OnUsb& operator=(const OnUsb&) = delete;

  // Description and serial pick this fixture's emulated device; each call opens a new connection
  // at the given rate.
  std::unique_ptr<FTDI_IOConnection> Open(int baudRate) const {
    FTDI_ConnectionSettings settings(usb->GetDescription(), serial, baudRate);
    return std::make_unique<FTDI_IOConnection>(&settings);
  }
  podsim::EmulatedPod& pod() { return unit->GetPod(); }

  std::shared_ptr<Unit> unit;
  std::string serial;
  std::shared_ptr<emulation::EmulatedDevice> usb;
};

// The four fixtures differ only in the emulated unit and the description the device is listed
// under.
struct Usb5310 : OnUsb<podsim::Emulated5310> {
  Usb5310() : OnUsb([](auto u, auto s, auto d) { return podsim::AddEmulatedDevice(u, s, d); }, "Test 5310") {}
};
struct Usb5900 : OnUsb<podsim::Emulated5900> {
  Usb5900() : OnUsb([](auto u, auto s, auto d) { return podsim::AddEmulatedDevice(u, s, d); }, "Test 5900") {}
};
struct UsbBiasSetter : OnUsb<podsim::EmulatedBiasSetter> {
  UsbBiasSetter()
      : OnUsb([](auto u, auto s, auto d) { return podsim::AddEmulatedDevice(u, s, d); }, "Test 2610P") {}
};
struct UsbZenth : OnUsb<podsim::EmulatedZenth> {
  UsbZenth() : OnUsb([](auto u, auto s, auto d) { return podsim::AddEmulatedDevice(u, s, d); }, "Test ZENTH") {}
};

// Replies within `replyMs`, `retries` resends, a quiet watchdog.
inline void Shorten(PodDevice& device, int replyMs = jex::test::kReplyWaitMs, int retries = 0) {
  // Short polls and no resends by default make a refused or missing reply fail quickly; the
  // watchdog ticks often but pings and pokes only once a minute, so it rarely adds traffic during
  // a test.
  device.GetPacketEngine()->pollInterval = 2;
  device.GetPacketEngine()->replyTimeout = replyMs;
  device.GetPacketEngine()->retries = retries;
  if (PodWatchDogThread* watchdog = device.GetWatchdog()) {
    watchdog->tickMs = 10;
    watchdog->pingInterval = 60000;
    watchdog->pokeInterval = 60000;
  }
}

// Every value the streams deliver, with the stream's index, in arrival order.
class StreamRecorder {
 public:
  struct Value {
    int stream;
    double value;
  };
  // All contexts are pushed before any address is taken: a push_back after registering could
  // reallocate the vector and leave the callbacks holding dangling pointers.
  StreamRecorder(PodDevice& device) : device_(device) {
    for (uint32_t i = 0; i < device.GetStreamCount(); ++i) contexts_.push_back({this, static_cast<int>(i)});
    for (uint32_t i = 0; i < device.GetStreamCount(); ++i) device.GetStream(i)->AddCallback(&OnEvent, &contexts_[i]);
  }
  // Unregisters with the same function and context pairs, over the streams counted at
  // construction.
  ~StreamRecorder() {
    for (uint32_t i = 0; i < contexts_.size(); ++i) device_.GetStream(i)->RemoveCallback(&OnEvent, &contexts_[i]);
  }
  // Callbacks append under the same mutex, so a copy is taken while locked.
  std::vector<Value> Values() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }
  // Values of one stream index, in arrival order, taken from a snapshot.
  std::vector<double> Of(int stream) {
    std::vector<double> found;
    for (const Value& v : Values())
      if (v.stream == stream) found.push_back(v.value);
    return found;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
  }

 private:
  struct Context {
    StreamRecorder* self;
    int stream;
  };
  static void OnEvent(data_stream_event_t* event, void* data) {
    auto* c = static_cast<Context*>(data);
    // Only data events are recorded; other change kinds are skipped.
    if (event->change_kind != DATA_STREAM_DATA) return;
    double value = 0;
    ReadValueAsDouble(event->value, &value);
    std::lock_guard<std::mutex> lock(c->self->mutex_);
    c->self->values_.push_back({c->stream, value});
  }
  PodDevice& device_;
  std::vector<Context> contexts_;
  std::mutex mutex_;
  std::vector<Value> values_;
};

// The texts of the device's annotations, in order.
class AnnotationRecorder {
 public:
  explicit AnnotationRecorder(PodDevice& device) : device_(device) { device.AddAnnotationCallback(&OnEvent, this); }
  ~AnnotationRecorder() { device_.RemoveAnnotationCallback(&OnEvent, this); }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  static void OnEvent(data_stream_event_t* event, void* data) {
    auto* self = static_cast<AnnotationRecorder*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    // An annotation without a value is recorded as an empty text, so the count still matches the
    // events.
    self->texts_.push_back(event->value ? event->value->ToString() : std::string());
  }
  PodDevice& device_;
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

}  // namespace preamptest
