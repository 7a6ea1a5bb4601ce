// Stand-ins for the units, the record writer and the window, so that the
// engine runs without devices.
#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/EngineUnits.h"
#include "app/engine/EngineView.h"
#include "app/engine/RecordWriter.h"
#include "core/util/cpMutex.h"
#include "core/variables/CoreVariable.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "units/Tamsel1740.h"

namespace engine_test {

// The 5730's channels: 14 bits, about 0.049 uV per count.
inline std::vector<UnitChannel> UnitChannels(double rate, int count = 3) {
  const char* names[] = {"EEG1", "EEG2", "EMG", "EXTRA"};
  std::vector<UnitChannel> channels;
  for (int c = 0; c < count; ++c) {
    UnitChannel channel;
    channel.name = names[c];
    channel.units = "uV";
    channel.adcBits = 14;
    channel.sampleRate = rate;
    channel.codeToVolts = [](int code) { return (code + 0.5) * 4.9232e-8; };
    channels.push_back(channel);
  }
  return channels;
}

// The same as the experiment file takes them.
inline std::vector<ExperimentChannel> FileChannels(double rate) {
  std::vector<ExperimentChannel> channels;
  for (const UnitChannel& unit : UnitChannels(rate)) {
    ExperimentChannel channel;
    channel.name = unit.name;
    channel.units = unit.units;
    channel.adc_bits = unit.adcBits;
    channel.sample_rate = unit.sampleRate;
    channel.code_to_volts = unit.codeToVolts;
    channels.push_back(channel);
  }
  return channels;
}

// What the fakes saw, kept after they are deleted.
struct UnitLog {
  std::mutex mutex;
  std::vector<int> ttl;            // "SetTTLOut" levels
  std::vector<int> motor;          // 1 SendMotorOn, 0 SendMotorOff
  std::vector<int> modes;          // "SetMode"
  std::vector<std::string> calls;  // every call, in order
  std::atomic<bool> acquisitionDeleted{false};
  std::atomic<bool> deprivationDeleted{false};

  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  template <typename T>
  std::vector<T> Copy(const std::vector<T>& list) {
    std::lock_guard<std::mutex> lock(mutex);
    return list;
  }
};

class FakeAcquisitionUnit : public AcquisitionUnit {
 public:
  FakeAcquisitionUnit(std::shared_ptr<UnitLog> log, double rate = 400.0, int channels = 3)
      : log_(std::move(log)), channels_(UnitChannels(rate, channels)), value_("Data", "double") {}
  ~FakeAcquisitionUnit() override {
    // Like a device: its threads are joined before it goes.
    StopFeeding();
    log_->Add("delete acquisition");
    log_->acquisitionDeleted = true;
  }

  std::string GetName() const override { return "1740"; }
  std::vector<UnitChannel> GetChannels() const override { return channels_; }
  void AddListener(DataStreamListener* listener) override {
    cpMutexLocker lock(mutex_);
    listener_ = listener;
    log_->Add("listener");
  }
  void RemoveListener(DataStreamListener* listener) override {
    cpMutexLocker lock(mutex_);
    if (listener_ == listener) listener_ = nullptr;
    log_->Add("remove listener");
  }
  bool RegisterPacketCallback(PodPacketCallback callback, void* context) override {
    cpMutexLocker lock(mutex_);
    packetCallback_ = callback;
    packetContext_ = context;
    log_->Add("packet callback");
    return true;
  }
  bool UnregisterPacketCallback(PodPacketCallback, void*) override {
    cpMutexLocker lock(mutex_);
    packetCallback_ = nullptr;
    return true;
  }
  void AddAnnotationCallback(DataStreamCallback callback, void* context) override {
    cpMutexLocker lock(mutex_);
    annotationCallback_ = callback;
    annotationContext_ = context;
    log_->Add("annotation callback");
  }
  void RemoveAnnotationCallback(DataStreamCallback, void*) override {
    cpMutexLocker lock(mutex_);
    annotationCallback_ = nullptr;
    log_->Add("remove annotation callback");
  }
  bool SetStreaming(bool on) override {
    log_->Add(on ? "stream on" : "stream off");
    return true;
  }
  bool SendTTLOut(uint8_t level) override {
    if (onTtlSending_) onTtlSending_(level);
    {
      std::lock_guard<std::mutex> lock(log_->mutex);
      log_->ttl.push_back(level);
    }
    return !line_ || line_->SendTTLOut(level != 0);
  }
  // Without a 5730 device the line is at the level last sent.
  PodResult ReadTTLOut(uint8_t* level, int* waitMs) override {
    log_->Add("ask ttl");
    if (!line_) {
      std::lock_guard<std::mutex> lock(log_->mutex);
      *level = log_->ttl.empty() ? 0 : static_cast<uint8_t>(log_->ttl.back());
      *waitMs = 0;
      return kPodOk;
    }
    *waitMs = line_->GetPacketEngine()->replyTimeout.load();
    bool on = false;
    const PodResult result = line_->ReadTTLOut(&on, *waitMs);
    if (result == kPodOk) *level = on ? 1 : 0;
    return result;
  }
  // From now on the TTL levels also go to a 5730 device (owned from now),
  // which keeps them and restores the last one after a reset.
  void SetLine(PodDevicePtr<Tamsel1740> device) { line_ = std::move(device); }
  // Runs on the sender's thread as a level is about to go out (set before
  // streaming): a test does there what another thread may do meanwhile.
  void SetTtlSendingHook(std::function<void(uint8_t)> hook) { onTtlSending_ = std::move(hook); }
  bool ReadSerialNumber(uint32_t* serial) override {
    *serial = 4711;
    return true;
  }

  // Delivers one sample as the unit's stream would: under its lock, like the
  // stream's notify call.
  void Feed(double value) {
    cpMutexLocker lock(mutex_);
    if (!listener_) return;
    value_.SetValue(&value);
    data_stream_event_t event;
    data_stream_event_init(&event, sampleClock_ ? sampleClock_() : cpHighTime::Now());
    event.value = &value_;
    listener_->OnDataStreamEvent(&event);
  }
  void SetRate(int channel, double rate) { channels_[static_cast<size_t>(channel)].sampleRate = rate; }
  // The time each sample carries (set before streaming; default: now).
  void SetSampleClock(std::function<cpHighTime()> clock) { sampleClock_ = std::move(clock); }

  // Feeds value(n) for n = 0, 1, ... on a thread of the unit's own until
  // stopped or deleted, as a streaming unit's packet thread would.
  void StartFeeding(std::function<double(long)> value) {
    feeding_ = true;
    feeder_ = std::thread([this, value] {
      for (long n = 0; feeding_; ++n) Feed(value(n));
    });
  }
  void StopFeeding() {
    feeding_ = false;
    if (feeder_.joinable()) feeder_.join();
  }

  // A frame of one sample per channel.
  void FeedFrame(const std::vector<double>& values) {
    for (double v : values) Feed(v);
  }
  void Packet(uint16_t id) {
    cpMutexLocker lock(mutex_);
    if (!packetCallback_) return;
    PodPacket packet;
    packet.id = id;
    PodEvent event(id, &packet, kPodOk, packetContext_);
    packetCallback_(&event);
  }
  void Annotate(const std::string& text, const cpHighTime& time) {
    cpMutexLocker lock(mutex_);
    if (!annotationCallback_) return;
    CoreVariable value("Annotation", "string");
    value.FromString(text);
    data_stream_event_t event;
    data_stream_event_init(&event, time);
    event.value = &value;
    annotationCallback_(&event, annotationContext_);
  }

 private:
  std::shared_ptr<UnitLog> log_;
  std::vector<UnitChannel> channels_;
  cpMutex mutex_;  // the unit's stream lock: re-entrant like the real one (a listener may call back)
  DataStreamListener* listener_ = nullptr;
  PodPacketCallback packetCallback_ = nullptr;
  void* packetContext_ = nullptr;
  DataStreamCallback annotationCallback_ = nullptr;
  void* annotationContext_ = nullptr;
  CoreVariable value_;
  std::function<cpHighTime()> sampleClock_;
  std::function<void(uint8_t)> onTtlSending_;
  std::atomic<bool> feeding_{false};
  std::thread feeder_;
  PodDevicePtr<Tamsel1740> line_;  // last: its threads go first
};

class FakeDeprivationUnit : public DeprivationUnit {
 public:
  explicit FakeDeprivationUnit(std::shared_ptr<UnitLog> log) : log_(std::move(log)) {}
  ~FakeDeprivationUnit() override {
    log_->Add("delete deprivation");
    log_->deprivationDeleted = true;
  }
  bool SendMotorOn() override { return Motor(1); }
  bool SendMotorOff() override { return Motor(0); }
  bool IsMotorOn() const override { return on_.load(); }
  // What the unit's own panel or keys would do.
  void TellMotor(bool on) { on_.store(on); }
  PodResult TurnMotorOff() override {
    on_.store(false);
    log_->Add("turn motor off");
    return kPodOk;
  }
  MotorOffReport WaitForMotorOff() override {
    log_->Add("wait for motor off");
    return motorOff;
  }
  PodResult SetMode(uint8_t mode) override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->modes.push_back(mode);
    return kPodOk;
  }
  PodResult GetMotorDirection(uint16_t* direction) override {
    *direction = 3;
    log_->Add("get motor direction");
    return kPodOk;
  }
  bool RegisterPacketCallback(PodPacketCallback callback, void* context) override {
    callback_ = callback;
    context_ = context;
    return true;
  }
  bool UnregisterPacketCallback(PodPacketCallback, void*) override {
    callback_ = nullptr;
    return true;
  }
  bool ParseReverseTimeEvent(const PodPacket* packet, int16_t* seconds) override {
    *seconds = static_cast<int16_t>(std::stoi(packet->text));
    return true;
  }
  // What WaitForMotorOff tells.
  MotorOffReport motorOff;
  // An unsolicited report of the unit.
  void Report(uint16_t id, const std::string& text) {
    if (!callback_) return;
    PodPacket packet;
    packet.id = id;
    std::snprintf(packet.text, sizeof packet.text, "%s", text.c_str());
    PodEvent event(id, &packet, kPodOk, context_);
    callback_(&event);
  }

 private:
  bool Motor(int on) {
    on_.store(on != 0);
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->motor.push_back(on);
    return true;
  }
  std::shared_ptr<UnitLog> log_;
  std::atomic<bool> on_{false};
  PodPacketCallback callback_ = nullptr;
  void* context_ = nullptr;
};

// Holds every thread that passes it until it is opened.
class Gate {
 public:
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.wait(lock, [&] { return open_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  int Arrived() {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrived_ = 0;
};

// Keeps a copy of every record; can be told to fail, or to pass a gate first.
class FakeRecordWriter : public RecordWriter {
 public:
  bool AppendRecord(const EDFDataRecord& record) override {
    if (gate) gate->Pass();
    if (failing) return false;
    records.push_back(record);
    return true;
  }
  std::string GetLastError() const override { return "the disk is full"; }
  bool failing = false;
  Gate* gate = nullptr;
  std::vector<EDFDataRecord> records;
};

// Remembers what the window would have been told.
class RecordingView : public EngineView {
 public:
  void OnEpochSample(int, double, double) override { ++samples; }
  void OnNoSignal(bool shown) override { noSignal = shown; }
  void OnDeviceAnnotation(double onset, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    annotations.push_back({onset, text});
  }
  void OnEpochScored(const EpochReport& report) override {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back(report);
  }
  void OnRecordingProblem(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex);
    problems.push_back(message);
  }
  void OnDeprivationUnitAttached(bool attached) override { unitAttached = attached; }
  void OnDeprivationPanelControls(bool enabled) override { panelControls = enabled; }

  std::vector<EpochReport> Reports() {
    std::lock_guard<std::mutex> lock(mutex);
    return reports;
  }

  std::mutex mutex;
  std::atomic<long> samples{0};
  std::atomic<bool> noSignal{false};
  std::atomic<bool> unitAttached{false};
  std::atomic<bool> panelControls{false};
  std::vector<std::pair<double, std::string>> annotations;
  std::vector<EpochReport> reports;
  std::vector<std::string> problems;
};

// amplitude x sin(2 pi f t) at sample j of a `rate` Hz stream.
inline double Sine(double amplitude, double hz, long j, double rate) {
  return amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(j) / rate);
}

}  // namespace engine_test
