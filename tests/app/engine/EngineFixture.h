// The engine's test fixture: stand-in units (the acquisition unit's TTL
// levels may reach an emulated 5730 through the device class), a view that
// can hold the scoring, injected clocks and a real experiment file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "app/engine/EngineDoubles.h"
#include "app/engine/ExperimentEngine.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodWatchDogThread.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/EmulatedPodPeer.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace engine_test {

using namespace std::chrono_literals;

// An emulated 5730 whose TTL output the stand-in acquisition units drive
// through the device class: it keeps the level it was last told.
struct EmulatedLine {
  EmulatedLine() : unit(std::make_shared<podsim::Emulated5730>()) {
    static std::atomic<int> next{0};
    serial = std::to_string(430000 + ++next);
    usb = podsim::AddEmulatedDevice(unit, serial);
  }
  ~EmulatedLine() { jex::ftdi::emulation::RemoveDevice(usb); }
  podsim::EmulatedPod& pod() { return unit->GetPod(); }

  // The device class on the unit, configured as the engine's units are opened.
  PodDevicePtr<Tamsel1740> Open() {
    FTDI_ConnectionSettings settings(usb->GetDescription(), usb->GetSerialNumber(), Tamsel1740::kBaudRate);
    auto device = MakePodDevice<Tamsel1740>(std::make_unique<FTDI_IOConnection>(&settings));
    device->GetPacketEngine()->pollInterval = 2;
    device->GetPacketEngine()->replyTimeout = jex::test::kReplyWaitMs;
    device->GetWatchdog()->tickMs = 10;
    EXPECT_EQ(device->SetConfig(4000, 0, 10000, 0, 400), kPodOk);
    return device;
  }
  // The level on the line once the unit has handled `sends` levels.
  bool Level(size_t sends) {
    EXPECT_TRUE(pod().WaitForReceived("SetTTLOut", static_cast<int>(sends), 30s));
    return unit->GetTtlOut();
  }

  std::shared_ptr<podsim::Emulated5730> unit;
  std::string serial;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> usb;
};

// What the window is told; it may hold the scoring of the first epoch, and
// run something when an experiment's epochs are laid out (as it starts,
// before its epoch cycle is made).
class HoldingView : public RecordingView {
 public:
  void OnEpochScored(const EpochReport& report) override {
    if (report.epochNumber == 1 && holdFirst) holdFirst->Pass();
    RecordingView::OnEpochScored(report);
  }
  void OnEpochLayout(int samplesPerEpoch) override {
    if (const std::function<void()> once = std::exchange(onLayout, nullptr)) once();
    RecordingView::OnEpochLayout(samplesPerEpoch);
  }
  Gate* holdFirst = nullptr;
  std::function<void()> onLayout;
};

class ExperimentEngineTest : public ::testing::Test {
 protected:
  using SteadyTime = std::chrono::steady_clock::time_point;

  void SetUp() override { MakeEngine(false); }

  void MakeEngine(bool internalTimers, int tickPeriodMs = 10) {
    engine_.reset();
    EngineOptions options;
    options.internalTimers = internalTimers;
    options.displayPeriodMs = tickPeriodMs;
    options.countdownPeriodMs = tickPeriodMs;
    options.clock = [this] { return Now(); };
    options.steadyClock = [this] { return SteadyNow(); };
    engine_ = std::make_unique<ExperimentEngine>(&view_, options);
  }

  cpHighTime Now() {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return now_;
  }
  SteadyTime SteadyNow() {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return steady_;
  }
  // Time passes: both clocks move on.
  void Advance(double seconds) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    now_ = now_ + seconds;
    steady_ += std::chrono::duration_cast<SteadyTime::duration>(std::chrono::duration<double>(seconds));
  }
  // Someone sets the wall clock; no time passes.
  void SetWallClockBy(double seconds) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    now_ = now_ + seconds;
  }

  // A setup with both units, 2 s epochs at 400 Hz; `acquisition_` and
  // `deprivation_` point at the units until the engine deletes them. With
  // `onLine`, the acquisition unit's TTL levels reach the emulated 5730 of
  // Line() through a device of its own (`lineDevice_`).
  ExperimentSetup NewSetup(bool withDeprivation = true, bool onLine = false) {
    ExperimentSetup setup;
    auto acquisition = std::make_unique<FakeAcquisitionUnit>(log_);
    acquisition_ = acquisition.get();
    if (onLine) {
      PodDevicePtr<Tamsel1740> device = Line().Open();
      lineDevice_ = device.get();
      acquisition->SetLine(std::move(device));
    }
    setup.acquisition = std::move(acquisition);
    if (withDeprivation) {
      auto deprivation = std::make_unique<FakeDeprivationUnit>(log_);
      deprivation_ = deprivation.get();
      setup.deprivation = std::move(deprivation);
    }
    setup.filePath = dir_.File("experiment.edf");
    setup.animalId = "mouse 7";
    setup.experiment = "light phase";
    setup.epochLength = 2.0;
    return setup;
  }

  // Both return once the epochs that ended are scored.
  void FeedFrames(int frames, double value = 0.5) {
    for (int j = 0; j < frames; ++j) acquisition_->FeedFrame({value, value, value});
    engine_->WaitForScoring();
  }
  // One sleep-like epoch: 15 uV delta on the EEGs, a quiet EMG.
  void FeedSleepEpoch() {
    for (int j = 0; j < 800; ++j) {
      if (j == 799) Advance(2.0);
      acquisition_->FeedFrame({Sine(15.0, 2.0, j, 400.0), Sine(15.0, 2.0, j, 400.0), Sine(2.0, 80.0, j, 400.0)});
    }
    engine_->WaitForScoring();
  }

  // An awake epoch: the same delta, a busy EMG.
  void FeedWakeEpoch() {
    for (int j = 0; j < 800; ++j) {
      if (j == 799) Advance(2.0);
      acquisition_->FeedFrame({Sine(15.0, 2.0, j, 400.0), Sine(15.0, 2.0, j, 400.0), Sine(200.0, 80.0, j, 400.0)});
    }
  }

  // The TTL levels the units were told so far.
  size_t TtlSends() { return log_->Copy(log_->ttl).size(); }
  EmulatedLine& Line() {
    if (!line_) line_ = std::make_unique<EmulatedLine>();
    return *line_;
  }
  // An experiment without a 5790 whose TTL levels reach Line(), within a
  // pulse of a second that the decision switching on started.
  void StartWithinAPulseOnTheLine() {
    ExperimentSetup setup = NewSetup(false, true);
    engine_->SetTtlPulseSettings(true, false, 1000);
    ASSERT_TRUE(engine_->NewExperiment(setup).started);
    FeedSleepEpoch();
    ASSERT_TRUE(Line().Level(TtlSends()));
  }

  jex::test::TempDir dir_;
  std::shared_ptr<UnitLog> log_ = std::make_shared<UnitLog>();
  HoldingView view_;
  std::mutex clockMutex_;
  cpHighTime now_{1700000000, 0.0};
  SteadyTime steady_{std::chrono::hours(1)};
  std::unique_ptr<EmulatedLine> line_;  // outlives the engine, whose units use it
  std::unique_ptr<ExperimentEngine> engine_;
  FakeAcquisitionUnit* acquisition_ = nullptr;
  FakeDeprivationUnit* deprivation_ = nullptr;
  Tamsel1740* lineDevice_ = nullptr;  // owned by `acquisition_`
};

}  // namespace engine_test
