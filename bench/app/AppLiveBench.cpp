// The main window open during an experiment on the emulated units, three
// plots live:
//   - time from an epoch's deprivation decision to "SetMotorState" with it
//     reaching the emulated 5790 (goal: p95 and maximum under 520 ms, as the
//     engine alone achieves), mean, p95 and maximum;
//   - the GUI thread's longest stall while the plots take 2000 Hz data: the
//     longest gap between two ticks of a 20 ms timer on the GUI thread
//     (goal: under 100 ms);
//   - process CPU at 400 and 2000 Hz with the window open, beside the
//     experiment engine without a window in the same run (goal: the window
//     adds at most 2 percentage points of one core), and the GUI thread's
//     own share, the window's work without the emulator's varying load;
//   - resident memory after 1 and 10 minutes of streaming with the window
//     open (goal: under 1 MiB growth between the two).
// Prints "name: value unit" lines; --quick runs each part for a few seconds.
// Needs a display (the tests give it Xvfb).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "support/BenchReport.h"
#include "support/GuiBench.h"
#include "support/ProcessMeasures.h"
#include "support/ThreadCpu.h"

namespace {

using jex::bench::Clock;
using jex::bench::GuiThreadCpuMs;
using jex::bench::Heartbeat;
using jex::bench::Print;
using jex::bench::RunEvents;
using podsim::SleepStage;

// The emulated units, on devices of their own for one run.
struct Units {
  explicit Units(const std::string& tag, int epochSeconds) {
    podsim::Emulated5730::Options options;
    options.seed = 5;
    // Sleep and wake alternate every few epochs, so that the decision changes often.
    options.hypnogram = podsim::Hypnogram::Scripted(
        {{SleepStage::kWake, 3}, {SleepStage::kNonRem, 4}, {SleepStage::kWake, 3}, {SleepStage::kRem, 3}},
        epochSeconds);
    mouse = std::make_shared<podsim::Emulated5730>(options);
    rotor = std::make_shared<podsim::Emulated5790>();
    serial5730 = "L5730" + tag;
    serial5790 = "L5790" + tag;
    mouseDevice = podsim::AddEmulatedDevice(mouse, serial5730);
    rotorDevice = podsim::AddEmulatedDevice(rotor, serial5790);
  }
  ~Units() {
    jex::ftdi::emulation::RemoveDevice(mouseDevice);
    jex::ftdi::emulation::RemoveDevice(rotorDevice);
  }
  bool Setup(ExperimentSetup* setup, int rate, double epoch, const std::string& path) {
    std::string error;
    setup->acquisition = OpenAcquisitionUnit(serial5730, rate, &error);
    if (setup->acquisition) setup->deprivation = OpenDeprivationUnit(serial5790, &error);
    if (!setup->acquisition || !setup->deprivation) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      return false;
    }
    setup->filePath = path;
    setup->epochLength = epoch;
    return true;
  }

  std::shared_ptr<podsim::Emulated5730> mouse;
  std::shared_ptr<podsim::Emulated5790> rotor;
  std::string serial5730, serial5790;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> mouseDevice, rotorDevice;
};

// Times each change of the engine's decision until the 5790's motor follows it.
class LatencyWatch {
 public:
  LatencyWatch(ExperimentEngine& engine, podsim::Emulated5790& rotor)
      : thread_([this, &engine, &rotor] {
          bool decision = engine.GetMotorDecision();
          bool waiting = false;
          Clock::time_point since;
          while (!stop_) {
            const bool now = engine.GetMotorDecision();
            if (now != decision) {
              decision = now;
              since = Clock::now();
              waiting = true;
            }
            if (waiting && (rotor.GetMotor().state != 0) == decision) {
              std::lock_guard<std::mutex> lock(mutex_);
              latencies_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - since).count());
              waiting = false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        }) {}
  ~LatencyWatch() { Stop(); }
  std::vector<double> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return latencies_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> latencies_;
  std::thread thread_;
};

struct Run {
  bool ok = false;
  double cpu = 0;                 // share of one core
  double guiCpu = 0;              // the GUI thread's share of one core
  double longestGapMs = 0;        // GUI thread
  double longestGapCpuMs = 0;     // the GUI thread's CPU time within it
  std::vector<double> memory;     // MiB at the asked times
  std::vector<double> latencies;  // ms
};

std::string FilePath(const char* what) {
  return "/tmp/jex_bench_app_" + std::string(what) + "_" + std::to_string(getpid()) + ".edf";
}

// An experiment of `seconds` with the main window open, or (frame null) the
// engine alone; CPU and memory measured after a short warm-up.
Run Measure(SleepDep_wxFrame* frame, int rate, double epoch, double seconds, const std::vector<double>& memoryAt,
            const std::string& tag) {
  Run run;
  Units units(tag, static_cast<int>(epoch));
  ExperimentSetup setup;
  const std::string path = FilePath(tag.c_str());
  if (!units.Setup(&setup, rate, epoch, path)) return run;
  std::unique_ptr<ExperimentEngine> alone;
  ExperimentEngine* engine = nullptr;
  if (frame) {
    frame->GetEngine().SetWakeOffDelay(1);
    // The start runs on the window's worker.
    frame->StartExperiment(setup);
    if (!jex::bench::RunEventsUntil([frame] { return !frame->IsStartingOrEnding(); }, 120.0) ||
        !frame->StartRecording())
      return run;
    engine = &frame->GetEngine();
  } else {
    alone = std::make_unique<ExperimentEngine>();
    alone->SetWakeOffDelay(1);
    if (!alone->NewExperiment(setup).started || !alone->SetRecording(true)) return run;
    engine = alone.get();
  }
  LatencyWatch latency(*engine, *units.rotor);
  const double warmUp = std::min(3.0, seconds / 4);
  RunEvents(warmUp);
  Heartbeat heartbeat;
  const double cpu0 = bench::ProcessCpuSeconds();
  const double gui0 = GuiThreadCpuMs();
  const auto start = Clock::now();
  double at = 0;
  for (double mark : memoryAt) {
    RunEvents(mark - at);
    at = mark;
    run.memory.push_back(jex::bench::ResidentMegabytes());
  }
  RunEvents(seconds - warmUp - at);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = (bench::ProcessCpuSeconds() - cpu0) / elapsed;
  run.guiCpu = (GuiThreadCpuMs() - gui0) / 1000.0 / elapsed;
  run.longestGapMs = heartbeat.Longest();
  run.longestGapCpuMs = heartbeat.LongestCpu();
  run.latencies = latency.Stop();
  if (frame) {
    frame->EndExperiment();
    jex::bench::RunEventsUntil([frame] { return !frame->IsStartingOrEnding(); }, 120.0);
  } else {
    alone->EndExperiment();
  }
  std::remove(path.c_str());
  run.ok = true;
  return run;
}

// `goal` is the unit with the goal of the 95th percentile and the maximum.
void ReportSpread(const std::string& name, std::vector<double> values, const char* goal) {
  Print(name + "_samples", static_cast<double>(values.size()), "changes");
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (double v : values) sum += v;
  Print(name + "_mean", sum / static_cast<double>(values.size()), "ms");
  Print(name + "_p95", values[std::min(values.size() - 1, values.size() * 95 / 100)], goal);
  Print(name + "_max", values.back(), goal);
}

int RunBenchmark(bool quick) {
  // Messages (a recording problem) are answered, never waited for.
  jex::modal::SetMessageBoxHandler([](const wxString& message, const wxString&, long, wxWindow*) {
    std::fprintf(stderr, "bench: message: %s\n", message.utf8_string().c_str());
    return static_cast<int>(wxOK);
  });
  auto* frame = new SleepDep_wxFrame();
  frame->Show();
  frame->GetWindows().notebook->GetNotebook()->SetSelection(0);  // the three plots in view
  RunEvents(0.5);

  const double epoch = quick ? 1 : 10;
  const double cpuSeconds = quick ? 2 : 60;
  bool ok = true;
  for (int rate : {400, 2000}) {
    const std::string hz = std::to_string(rate) + "hz";
    const Run engineOnly = Measure(nullptr, rate, epoch, cpuSeconds, {}, "e" + hz);
    const Run window = Measure(frame, rate, epoch, cpuSeconds, {}, "w" + hz);
    ok = ok && engineOnly.ok && window.ok;
    if (!ok) break;
    Print("cpu_engine_alone_" + hz, 100 * engineOnly.cpu, "%_of_one_core");
    Print("cpu_with_window_" + hz, 100 * window.cpu, "%_of_one_core");
    // The goals are set at the higher rate.
    const bool goals = rate == 2000;
    Print("cpu_window_adds_" + hz, 100 * (window.cpu - engineOnly.cpu),
          goals ? "percentage_points_of_one_core (goal <= 2)" : "percentage_points_of_one_core");
    // The window's own work is the GUI thread's; beside it the same thread
    // idling while the engine runs alone.
    Print("cpu_gui_thread_with_window_" + hz, 100 * window.guiCpu, "%_of_one_core");
    Print("cpu_gui_thread_engine_alone_" + hz, 100 * engineOnly.guiCpu, "%_of_one_core");
    Print("gui_longest_gap_" + hz, window.longestGapMs, goals ? "ms (goal < 100)" : "ms");
    Print("gui_thread_cpu_in_longest_gap_" + hz, window.longestGapCpuMs, "ms");
  }

  // The decision's way to the unit with the window open and the plots at
  // 2000 Hz; 1 s epochs give many changes.
  if (ok) {
    const Run latency = Measure(frame, 2000, 1, quick ? 4 : 120, {}, "lat");
    ok = latency.ok;
    ReportSpread("decision_to_5790_with_window", latency.latencies, "ms (goal < 520)");
  }

  // Memory over a long stretch of streaming.
  if (ok) {
    const std::vector<double> marks = quick ? std::vector<double>{0.5, 1.5} : std::vector<double>{60, 600};
    const Run memory = Measure(frame, 400, epoch, marks.back() + (quick ? 1 : 5), marks, "mem");
    ok = memory.ok;
    if (ok) {
      Print(quick ? "rss_with_window_after_0.5s" : "rss_with_window_after_1min", memory.memory[0], "MiB");
      Print(quick ? "rss_with_window_after_1.5s" : "rss_with_window_after_10min", memory.memory[1], "MiB");
      Print("rss_with_window_growth", memory.memory[1] - memory.memory[0], quick ? "MiB" : "MiB (goal < 1)");
    }
  }
  frame->Destroy();
  RunEvents(0.2);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return jex::bench::RunGuiBenchmark(argc, argv, RunBenchmark); }
