// CPU cost of one emulated acquisition unit streaming through the whole
// device stack (FTDI layer, asynchronous reader, packet engine, sample
// decoder, streams with their sample clocks, one listener), at 400 and at
// 2000 samples per second. Each thread's CPU time comes from
// /proc/self/task, split into the emulator's threads and the device's.
// And the delay from a byte's arrival at the computer to its data event, and
// from a packet's arrival to its packet handler.
//
// Each figure for the way the application works, "sleep": the reader
// waiting for the device's signal and the engine sleeping until bytes or a
// deadline come. The ways before, "poll" (the reader looking every
// millisecond, the engine cycling every 10 ms) and "wait" (the reader
// waiting, the engine still cycling), run on the code that had them:
// bench/compare-earlier.sh.
//
// Prints "name: value unit" lines; --quick runs a few seconds in all;
// --rounds N repeats the streaming runs N times;
// --one RATE MODE SECONDS runs one streaming run alone (for a profiler);
// --delays-only runs only the two delay measures, at their full counts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/io/AsyncIOConnection.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/pod/AsyncPod.h"
#include "core/pod/PodChecksum.h"
#include "core/pod/PodFrame.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "support/DeviceStackModes.h"
#include "support/ThreadCpu.h"
#include "units/Tamsel1740.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::CpuSeconds;
using bench::Minus;
using bench::ProcessCpuSeconds;
using bench::ThreadCpuSeconds;
using bench::Threads;
using bench::ThreadSleeps;

// What the application's listener does at the least: takes every value.
class SampleCounter : public DataStreamListener {
 public:
  void OnDataStreamEvent(data_stream_event_t* event) override {
    if (event->change_kind != DATA_STREAM_DATA) return;
    double value = 0;
    ReadValueAsDouble(event->value, &value);
    sum_ += value;
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t Count() const { return count_.load(); }

 private:
  double sum_ = 0;
  std::atomic<uint64_t> count_{0};
};

void Run(uint16_t rate, double seconds, const char* mode) {
  const std::set<int> before = Threads();
  auto emulated = std::make_shared<podsim::Emulated5730>();
  const std::set<int> emulatorThreads = Minus(Threads(), before);
  const std::string serial = "BENCH" + std::to_string(rate);
  auto usb = podsim::AddEmulatedDevice(emulated, serial + mode);

  const std::set<int> beforeDevice = Threads();
  FTDI_ConnectionSettings settings(usb->GetDescription(), serial + mode, Tamsel1740::kBaudRate);
  auto device = MakePodDevice<Tamsel1740>(std::make_unique<FTDI_IOConnection>(&settings));
  const std::set<int> deviceThreads = Minus(Threads(), beforeDevice);
  SampleCounter counter;
  device->AddListener(&counter, "ALL");
  if (device->SetConfig(4000, 0, 10000, 0, rate) != kPodOk || device->SetStreaming(true) != kPodOk) {
    std::printf("units_%dhz_error: 1 failure\n", rate);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // settle

  const uint64_t samples0 = counter.Count();
  std::vector<double> perThread0, sleeps0;
  for (int tid : deviceThreads) {
    perThread0.push_back(ThreadCpuSeconds(tid));
    sleeps0.push_back(ThreadSleeps(tid));
  }
  const double device0 = CpuSeconds(deviceThreads), emulator0 = CpuSeconds(emulatorThreads);
  const double process0 = ProcessCpuSeconds();
  const auto wall0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double device1 = CpuSeconds(deviceThreads), emulator1 = CpuSeconds(emulatorThreads);
  const double process1 = ProcessCpuSeconds();
  const uint64_t samples = counter.Count() - samples0;
  // Each thread's share and wake-ups a second, the busiest first.
  struct ThreadFigures {
    double cpu, wakes;
    std::string name;
    bool operator<(const ThreadFigures& other) const { return cpu < other.cpu; }
  };
  std::vector<ThreadFigures> perThread;
  size_t k = 0;
  for (int tid : deviceThreads) {
    perThread.push_back(
        {ThreadCpuSeconds(tid) - perThread0[k], (ThreadSleeps(tid) - sleeps0[k]) / wall, bench::ThreadName(tid)});
    ++k;
  }
  std::sort(perThread.rbegin(), perThread.rend());

  device->SetStreaming(false);
  device->RemoveListener(&counter);
  device.reset();
  jex::ftdi::emulation::RemoveDevice(usb);

  std::printf("units_load_average_%dhz_%s: %.1f runnable\n", rate, mode, bench::LoadAverage());
  std::printf("units_device_stack_cpu_%dhz_%s: %.3f %% of one core\n", rate, mode, 100 * (device1 - device0) / wall);
  std::printf("units_emulator_cpu_%dhz_%s: %.3f %% of one core\n", rate, mode, 100 * (emulator1 - emulator0) / wall);
  std::printf("units_process_cpu_%dhz_%s: %.3f %% of one core\n", rate, mode, 100 * (process1 - process0) / wall);
  std::printf("units_samples_received_%dhz_%s: %.1f samples/s\n", rate, mode, static_cast<double>(samples) / 3 / wall);
  std::printf("units_device_threads_%dhz_%s: %zu threads\n", rate, mode, deviceThreads.size());
  for (const ThreadFigures& thread : perThread) {
    std::printf("units_%s_cpu_%dhz_%s: %.3f %% of one core\n", thread.name.c_str(), rate, mode,
                100 * thread.cpu / wall);
    std::printf("units_%s_wakes_%dhz_%s: %.0f /s\n", thread.name.c_str(), rate, mode, thread.wakes);
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------- arrival to event

// Sends a numbered four-byte group to the computer every few milliseconds
// (at an uneven phase), noting when each was handed over.
class TimedSender : public jex::ftdi::emulation::EmulatedPeer {
 public:
  explicit TimedSender(size_t count) : sent(count) {}
  void OnAttached(std::weak_ptr<jex::ftdi::emulation::PeerLink> link) override { link_ = link; }
  void OnDetached() override { link_.reset(); }
  void OnReceived(const uint8_t*, size_t) override {}
  void Run() {
    uint32_t pause = 12345;
    for (size_t i = 0; i < sent.size(); ++i) {
      pause = pause * 1103515245u + 12345u;
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + (pause >> 16) % 3000));
      const uint8_t group[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16),
                                static_cast<uint8_t>(i >> 24)};
      sent[i] = Clock::now();
      if (auto link = link_.lock()) link->SendToHost(group, sizeof group);
    }
  }
  std::vector<Clock::time_point> sent;  // written before the bytes go

 private:
  std::weak_ptr<jex::ftdi::emulation::PeerLink> link_;
};

// Takes the groups apart as they come and notes each one's delay.
class DelayListener : public AsyncIOListener {
 public:
  explicit DelayListener(const TimedSender& sender) : sender_(sender) {}
  void OnAsyncIOEvent(AsyncIOEvent* event) override {
    if (event->GetKind() != AsyncIOEvent::kData) return;
    const auto now = Clock::now();
    for (int i = 0; i < event->GetLength(); ++i) {
      pending_.push_back(event->GetData()[i]);
      if (pending_.size() < 4) continue;
      const size_t index = pending_[0] | pending_[1] << 8 | pending_[2] << 16 | static_cast<size_t>(pending_[3]) << 24;
      pending_.clear();
      if (index < sender_.sent.size())
        delays.push_back(std::chrono::duration<double, std::micro>(now - sender_.sent[index]).count());
    }
  }
  std::vector<double> delays;  // microseconds, on the reader thread until it is detached

 private:
  const TimedSender& sender_;
  std::vector<uint8_t> pending_;
};

void ReportDelays(const std::string& name, std::vector<double>& d, const char* unitName) {
  if (d.empty()) {
    std::printf("%s_error: 1 failure\n", name.c_str());
    return;
  }
  std::sort(d.begin(), d.end());
  double sum = 0;
  for (double v : d) sum += v;
  std::printf("%s_mean: %.1f us\n", name.c_str(), sum / static_cast<double>(d.size()));
  std::printf("%s_p95: %.1f us\n", name.c_str(), d[std::min(d.size() - 1, d.size() * 95 / 100)]);
  std::printf("%s_max: %.1f us\n", name.c_str(), d.back());
  std::printf("%s_count: %zu %s\n", name.c_str(), d.size(), unitName);
  std::fflush(stdout);
}

void ArrivalToEvent(size_t count, const char* mode) {
  auto sender = std::make_shared<TimedSender>(count);
  auto usb = jex::ftdi::emulation::AddDevice("Delay", std::string("DELAY") + mode, sender);
  FTDI_ConnectionSettings settings(usb->GetDescription(), std::string("DELAY") + mode, 250000);
  FTDI_IOConnection connection(&settings);
  DelayListener listener(*sender);
  AsyncIOConnection async;
  async.AddListener(&listener);
  async.Attach(&connection);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sender->Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  async.Detach();
  jex::ftdi::emulation::RemoveDevice(usb);
  ReportDelays(std::string("units_arrival_to_event_") + mode, listener.delays, "groups");
}

// ---------------------------------------------------------------- arrival to packet

// Sends numbered packets (id 100, the number as eight hexadecimal digits)
// every 2 to 30 ms, noting when each was handed over.
class PacketSender : public jex::ftdi::emulation::EmulatedPeer {
 public:
  static constexpr uint16_t kId = 100;
  explicit PacketSender(size_t count) : sent(count) {}
  void OnAttached(std::weak_ptr<jex::ftdi::emulation::PeerLink> link) override { link_ = link; }
  void OnDetached() override { link_.reset(); }
  void OnReceived(const uint8_t*, size_t) override {}
  void Run() {
    uint32_t pause = 54321;
    for (size_t i = 0; i < sent.size(); ++i) {
      pause = pause * 1103515245u + 12345u;
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + (pause >> 16) % 28000));
      PodPacket packet;
      std::snprintf(packet.text, sizeof packet.text, "%08zX", i);
      SealPodPacket(&packet, kId, 8);
      char frame[kPodFrameBufferSize];
      const int length = FormatPodFrame(packet, false, frame);
      sent[i] = Clock::now();
      if (auto link = link_.lock(); link && length > 0)
        link->SendToHost(reinterpret_cast<const uint8_t*>(frame), static_cast<size_t>(length));
    }
  }
  std::vector<Clock::time_point> sent;  // written before the bytes go

 private:
  std::weak_ptr<jex::ftdi::emulation::PeerLink> link_;
};

struct PacketDelays {
  const PacketSender* sender = nullptr;
  std::vector<double> delays;  // microseconds, on the engine thread
  static void OnPacket(PodEvent* event) {
    auto* self = static_cast<PacketDelays*>(event->GetContext());
    if (!event->packet) return;
    const auto now = Clock::now();
    const size_t index = std::strtoul(event->packet->text, nullptr, 16);
    if (index < self->sender->sent.size())
      self->delays.push_back(std::chrono::duration<double, std::micro>(now - self->sender->sent[index]).count());
  }
};

void ArrivalToPacket(size_t count, const char* mode) {
  auto sender = std::make_shared<PacketSender>(count);
  auto usb = jex::ftdi::emulation::AddDevice("Packets", std::string("PACKETS") + mode, sender);
  FTDI_ConnectionSettings settings(usb->GetDescription(), std::string("PACKETS") + mode, 250000);
  FTDI_IOConnection connection(&settings);
  PacketDelays delays;
  delays.sender = sender.get();
  AsyncIOConnection async;
  async.Attach(&connection);
  {
    AsyncPod engine;
    engine.RegisterCallback(PacketSender::kId, &PacketDelays::OnPacket, &delays);
    engine.SetConnection(&async);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sender->Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.SetConnection(nullptr);
  }
  async.Detach();
  jex::ftdi::emulation::RemoveDevice(usb);
  ReportDelays(std::string("units_arrival_to_packet_") + mode, delays.delays, "packets");
}

using Mode = bench::DeviceStackMode;
using bench::Use;
constexpr const auto& kModes = bench::kDeviceStackModes;

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int rounds = argc > 2 && std::strcmp(argv[1], "--rounds") == 0 ? std::max(1, std::atoi(argv[2])) : 1;
  const double seconds = quick ? 1.5 : 60.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 4 && std::strcmp(argv[1], "--one") == 0) {
    for (const Mode& mode : kModes) {
      if (std::strcmp(argv[3], mode.name) != 0) continue;
      Use(mode);
      Run(static_cast<uint16_t>(std::atoi(argv[2])), std::atof(argv[4]), mode.name);
    }
    bench::UseDefault();
    return 0;
  }
  const bool delaysOnly = argc > 1 && std::strcmp(argv[1], "--delays-only") == 0;
  for (int round = 0; round < rounds && !delaysOnly; ++round) {
    for (uint16_t rate : {400, 2000}) {
      for (const Mode& mode : kModes) {
        Use(mode);
        Run(rate, seconds, mode.name);
      }
    }
  }
  for (const Mode& mode : kModes) {
    Use(mode);
    ArrivalToEvent(quick ? 100 : 5000, mode.name);
  }
  for (const Mode& mode : kModes) {
    Use(mode);
    ArrivalToPacket(quick ? 60 : 2000, mode.name);
  }
  bench::UseDefault();
  return 0;
}
