// The experiment engine against the emulated units, scoring with the
// application's default rules:
//   - agreement of the scores with the emulator's ground truth: asleep
//     (non-REM, REM) against awake as Cohen's kappa (goal at least 0.8),
//     once over 12-hour light phases of the model's signal fed straight into
//     the epoch cycle (each seed and the lowest), once over the epochs of
//     the live run;
//   - CPU of the process while streaming through the whole device stack at
//     400 and 2000 Hz, split into the emulator's threads, the device stack's
//     (the epoch cycle's samples run on the 5730's packet thread), the
//     engine's timer and its scoring thread (goal: device stack at 2000 Hz,
//     both units, at most 0.5 % of one core), "sleep": the readers waiting
//     for the devices' signal and the packet engines sleeping until bytes or
//     a deadline come (the ways before, "poll" and "wait" with the engines
//     cycling every 10 ms, run on the code that had them:
//     bench/compare-earlier.sh);
//   - time from an epoch's last sample reaching the epoch cycle to its score
//     (every epoch), and to "SetMotorState" with a new decision reaching the
//     emulated 5790 (every change; goal at most 520 ms: the engine sends the
//     motor state on its 500 ms tick), mean, p95 and maximum; the figure
//     measured from the score, as it was before, beside them;
//   - resident memory after 1 and after 10 minutes of streaming.
// Prints "name: value unit" lines; --quick runs every part briefly;
// --cpu-only SECONDS [ROUNDS] and --latency-only SECONDS [EPOCH] run only
// those parts (the CPU runs ROUNDS times); --one RATE
// MODE SECONDS runs one CPU run alone (for a profiler); --agreement-only
// scores the light phases alone.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/engine/EpochCycle.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "demo/EmulatedMouseAgreement.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "podsim/MouseSleepSignal.h"
#include "support/DeviceStackModes.h"
#include "support/ProcessMeasures.h"
#include "support/ThreadCpu.h"

namespace {

using Clock = std::chrono::steady_clock;
using podsim::SleepStage;

void Print(const char* name, double value, const char* unit) { std::printf("%s: %.4g %s\n", name, value, unit); }

// ---------------------------------------------------------------- agreement

void ReportAgreement(const char* prefix, const demo::SleepWakeAgreement& agreement) {
  const std::string p = prefix;
  Print((p + "_epochs").c_str(), static_cast<double>(agreement.Epochs()), "epochs");
  Print((p + "_kappa_sleep_wake").c_str(), agreement.Kappa(), "kappa");
  Print((p + "_agreement_sleep_wake").c_str(), 100 * agreement.Agreement(), "%");
}

// Hours of the model's signal scored through the epoch cycle, faster than
// real time, seed after seed.
void OfflineAgreement(bool quick) {
  const std::vector<uint64_t> seeds = quick ? std::vector<uint64_t>{1} : std::vector<uint64_t>{1, 2, 3};
  const int epochs = quick ? 30 : 4320;  // a 12-hour light phase of 10 s epochs
  const double epoch = 10;
  const auto start = Clock::now();
  double lowest = 1;
  long scored = 0;
  for (uint64_t seed : seeds) {
    const demo::SleepWakeAgreement agreement = demo::ScoreEmulatedMouse(seed, epochs, 400, epoch);
    ReportAgreement(("model_signal_seed_" + std::to_string(seed)).c_str(), agreement);
    lowest = std::min(lowest, agreement.Kappa());
    scored += agreement.Epochs();
  }
  Print("model_signal_kappa_sleep_wake_lowest", lowest, "kappa");
  Print("model_signal_scoring_speed", static_cast<double>(scored) * epoch /
                                          std::chrono::duration<double>(Clock::now() - start).count(),
        "signal_s_per_s");
}

// ---------------------------------------------------------------- process measures

using bench::CpuSeconds;
using bench::Minus;
using bench::ThreadCpuSeconds;
using bench::Threads;
using bench::ThreadSleeps;

using jex::bench::ResidentMegabytes;

// ---------------------------------------------------------------- live runs

// When a change of the decision began and was scored.
struct DecisionChange {
  Clock::time_point lastSample;  // the epoch's last sample reached the epoch cycle
  Clock::time_point scored;      // the epoch's score and decision were out
  bool decision;
};

// Remembers each epoch, how long its end took from its last sample, and
// each change of the decision.
class LiveView : public EngineView {
 public:
  // On the packet thread: every sample, and each epoch's end right after its last one.
  void OnEpochSample(int, double, double) override {
    lastSample_ = Clock::now();
    sampled_ = true;
  }
  // The engine also clears the plots as an experiment starts, before any
  // sample: only a clear after samples ends an epoch.
  void OnEpochCleared() override {
    if (!std::exchange(sampled_, false)) return;
    std::lock_guard<std::mutex> lock(mutex);
    epochLastSamples_.push_back(lastSample_);
  }
  // On the scoring thread, in the order of the epochs.
  void OnEpochScored(const EpochReport& report) override {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    if (epochLastSamples_.empty()) return;
    const Clock::time_point last = epochLastSamples_.front();
    epochLastSamples_.pop_front();
    reports.push_back(report);
    epochEnds.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    if (report.decision != lastDecision) {
      changes.push_back({last, now, report.decision});
      lastDecision = report.decision;
    }
  }
  std::mutex mutex;
  std::vector<EpochReport> reports;
  std::vector<double> epochEnds;  // ms from the last sample to the score
  std::vector<DecisionChange> changes;
  bool lastDecision = false;

 private:
  Clock::time_point lastSample_;  // the packet thread's
  bool sampled_ = false;          // the packet thread's: a sample came since the last clear
  std::deque<Clock::time_point> epochLastSamples_;
};

struct LiveOptions {
  int rate = 400;
  double epoch = 10;
  double seconds = 60;
  uint64_t seed = 7;
  std::shared_ptr<podsim::Hypnogram> hypnogram;  // null: a light phase
  int wakeOffDelay = kDefaultWakeOffDelay;
  std::vector<double> memoryAt;  // seconds into the run
  bool latency = false;
};

struct LiveResult {
  double processCpu = 0, deviceCpu = 0, emulatorCpu = 0, timerCpu = 0, scoringCpu = 0, seconds = 0, load = 0;
  struct ThreadFigures {
    double cpu = 0, wakes = 0;  // share of one core, wake-ups a second
    std::string name;           // the unit's model and the thread's name
    bool operator<(const ThreadFigures& other) const { return cpu < other.cpu; }
  };
  std::vector<ThreadFigures> deviceThreads;  // the device stack's threads, busiest first
  std::vector<double> memory;
  std::vector<double> latencies;  // ms, from the epoch's last sample to the motor
  std::vector<double> fromScore;  // ms, from the score to the motor (the figure as it was)
  std::vector<double> epochEnds;  // ms, from the epoch's last sample to its score
  demo::SleepWakeAgreement agreement;
  bool ok = false;
};

LiveResult LiveRun(const LiveOptions& options, const std::string& tag) {
  LiveResult result;
  namespace emulation = jex::ftdi::emulation;
  const std::set<int> before = Threads();
  podsim::Emulated5730::Options unitOptions;
  unitOptions.seed = options.seed;
  unitOptions.hypnogram =
      options.hypnogram ? options.hypnogram : podsim::Hypnogram::LightPhase(options.seed, options.epoch);
  auto mouse = std::make_shared<podsim::Emulated5730>(unitOptions);
  auto rotor = std::make_shared<podsim::Emulated5790>();
  auto mouseDevice = podsim::AddEmulatedDevice(mouse, "B5730" + tag);
  auto rotorDevice = podsim::AddEmulatedDevice(rotor, "B5790" + tag);
  const std::set<int> emulator = Minus(Threads(), before);

  std::string error;
  ExperimentSetup setup;
  setup.acquisition = OpenAcquisitionUnit("B5730" + tag, options.rate, &error);
  const std::set<int> acquisitionThreads = Minus(Minus(Threads(), before), emulator);
  if (setup.acquisition) setup.deprivation = OpenDeprivationUnit("B5790" + tag, &error);
  if (!setup.acquisition || !setup.deprivation) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    emulation::RemoveDevice(mouseDevice);
    emulation::RemoveDevice(rotorDevice);
    return result;
  }
  const std::set<int> deviceStack = Minus(Minus(Threads(), before), emulator);

  LiveView view;
  {
    ExperimentEngine engine(&view);
    engine.SetWakeOffDelay(options.wakeOffDelay);
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/jex_bench_engine_%d.edf", static_cast<int>(getpid()));
    setup.filePath = path;
    setup.epochLength = options.epoch;
    const StartResult started = engine.NewExperiment(setup);
    if (!started.started) {
      std::fprintf(stderr, "bench: %s\n", started.message.c_str());
      return result;
    }
    engine.SetRecording(true);
    const std::set<int> engineThreads = Minus(Minus(Minus(Threads(), before), emulator), deviceStack);
    std::set<int> timer, scoring;
    for (int id : engineThreads) (bench::ThreadName(id) == "jex-scoring" ? scoring : timer).insert(id);

    // The latency watcher: when the 5790's motor takes each new decision.
    std::atomic<bool> watching{options.latency};
    std::thread watcher([&] {
      size_t next = 0;
      while (watching) {
        DecisionChange change{};
        bool pending = false;
        {
          std::lock_guard<std::mutex> lock(view.mutex);
          if (next < view.changes.size()) {
            change = view.changes[next];
            pending = true;
          }
        }
        if (pending && (rotor->GetMotor().state != 0) == change.decision) {
          const Clock::time_point now = Clock::now();
          result.latencies.push_back(std::chrono::duration<double, std::milli>(now - change.lastSample).count());
          result.fromScore.push_back(std::chrono::duration<double, std::milli>(now - change.scored).count());
          ++next;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });

    // Measure from a few seconds in, once everything runs.
    const auto begin = Clock::now();
    const double warmUp = std::min(5.0, options.seconds / 4);
    std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
    const double process0 = bench::ProcessCpuSeconds(), device0 = CpuSeconds(deviceStack),
                 emulator0 = CpuSeconds(emulator), timer0 = CpuSeconds(timer), scoring0 = CpuSeconds(scoring);
    std::map<int, std::pair<double, double>> thread0;
    for (int id : deviceStack) thread0[id] = {ThreadCpuSeconds(id), ThreadSleeps(id)};
    const auto measureStart = Clock::now();
    for (double at : options.memoryAt) {
      std::this_thread::sleep_until(begin +
                                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
      result.memory.push_back(ResidentMegabytes());
    }
    std::this_thread::sleep_until(
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds)));
    result.seconds = std::chrono::duration<double>(Clock::now() - measureStart).count();
    result.processCpu = (bench::ProcessCpuSeconds() - process0) / result.seconds;
    result.deviceCpu = (CpuSeconds(deviceStack) - device0) / result.seconds;
    result.emulatorCpu = (CpuSeconds(emulator) - emulator0) / result.seconds;
    result.timerCpu = (CpuSeconds(timer) - timer0) / result.seconds;
    result.scoringCpu = (CpuSeconds(scoring) - scoring0) / result.seconds;
    result.load = bench::LoadAverage();
    for (int id : deviceStack)
      result.deviceThreads.push_back({(ThreadCpuSeconds(id) - thread0[id].first) / result.seconds,
                                      (ThreadSleeps(id) - thread0[id].second) / result.seconds,
                                      (acquisitionThreads.count(id) ? "5730_" : "5790_") + bench::ThreadName(id)});
    std::sort(result.deviceThreads.rbegin(), result.deviceThreads.rend());
    watching = false;
    watcher.join();
    engine.EndExperiment();
    std::remove(path);
  }
  result.epochEnds = view.epochEnds;
  const std::shared_ptr<podsim::Hypnogram> truth = mouse->GetHypnogram();
  for (const EpochReport& report : view.reports) {
    result.agreement.Add(truth->StageOfEpoch(static_cast<uint64_t>(report.epochNumber - 1)),
                         report.score);
  }
  emulation::RemoveDevice(mouseDevice);
  emulation::RemoveDevice(rotorDevice);
  result.ok = true;
  return result;
}

void ReportSpread(const std::string& name, std::vector<double> values, const char* unit) {
  Print((name + "_samples").c_str(), static_cast<double>(values.size()), "epochs");
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (double v : values) sum += v;
  Print((name + "_mean").c_str(), sum / static_cast<double>(values.size()), unit);
  Print((name + "_p95").c_str(), values[std::min(values.size() - 1, values.size() * 95 / 100)], unit);
  Print((name + "_max").c_str(), values.back(), unit);
}

using Mode = bench::DeviceStackMode;
using bench::Use;
constexpr const auto& kModes = bench::kDeviceStackModes;

void ReportCpu(const char* rate, const LiveResult& run) {
  const std::string r = rate;
  Print(("load_average_" + r).c_str(), run.load, "runnable");
  Print(("cpu_process_" + r).c_str(), 100 * run.processCpu, "%_of_one_core");
  Print(("cpu_device_stack_" + r).c_str(), 100 * run.deviceCpu, "%_of_one_core");
  Print(("cpu_emulator_" + r).c_str(), 100 * run.emulatorCpu, "%_of_one_core");
  Print(("cpu_engine_timer_" + r).c_str(), 100 * run.timerCpu, "%_of_one_core");
  Print(("cpu_engine_scoring_" + r).c_str(), 100 * run.scoringCpu, "%_of_one_core");
  // Each unit runs a reader, a packet engine, a watchdog and a boot loader,
  // the 5790 a sender as well; the epoch cycle's samples run on the 5730's
  // packet engine. Each thread by its unit and name.
  for (const LiveResult::ThreadFigures& thread : run.deviceThreads) {
    if (thread.cpu <= 0 && thread.wakes <= 0) continue;
    Print(("cpu_" + thread.name + "_" + r).c_str(), 100 * thread.cpu, "%_of_one_core");
    Print(("wakes_" + thread.name + "_" + r).c_str(), thread.wakes, "/s");
  }
}

// The model signal's agreement, then live runs at 400 Hz (CPU, resident
// memory over time, agreement) and at 2000 Hz for each way of the readers.
bool AgreementCpuAndMemory(bool quick) {
  OfflineAgreement(quick);

  LiveOptions slow;
  slow.seconds = quick ? 2.5 : 600;
  slow.epoch = quick ? 1 : 10;
  slow.memoryAt = quick ? std::vector<double>{1, 2} : std::vector<double>{60, 600};
  const LiveResult at400 = LiveRun(slow, "a");
  if (!at400.ok) return false;
  ReportCpu("400hz", at400);
  Print(quick ? "rss_after_1s" : "rss_after_1min", at400.memory[0], "MiB");
  Print(quick ? "rss_after_2s" : "rss_after_10min", at400.memory[1], "MiB");
  ReportAgreement("live_400hz", at400.agreement);

  for (const Mode& mode : kModes) {
    Use(mode);
    LiveOptions fast;
    fast.rate = 2000;
    fast.seconds = quick ? 2 : 60;
    fast.epoch = quick ? 1 : 10;
    const LiveResult at2000 = LiveRun(fast, std::string("b") + mode.name);
    if (!at2000.ok) return false;
    ReportCpu((std::string("2000hz_") + mode.name).c_str(), at2000);
  }
  bench::UseDefault();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // --cpu-only SECONDS: only the CPU runs, each this long; --latency-only
  // SECONDS [EPOCH]: only the latency runs, at epochs of EPOCH seconds (1).
  const double cpuOnly = argc > 2 && std::strcmp(argv[1], "--cpu-only") == 0 ? std::atof(argv[2]) : 0;
  const double latencyOnly = argc > 2 && std::strcmp(argv[1], "--latency-only") == 0 ? std::atof(argv[2]) : 0;
  const double latencyEpoch = latencyOnly > 0 && argc > 3 ? std::atof(argv[3]) : 1;
  if (!(latencyEpoch >= 1 && latencyEpoch <= 60)) {
    std::fprintf(stderr, "bench: the epoch must be 1 to 60 s\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // --agreement-only: only the default rules against the model's signal.
  if (argc > 1 && std::strcmp(argv[1], "--agreement-only") == 0) {
    OfflineAgreement(false);
    return 0;
  }

  // --one RATE MODE SECONDS: one CPU run alone (for a profiler).
  if (argc > 4 && std::strcmp(argv[1], "--one") == 0) {
    for (const Mode& mode : kModes) {
      if (std::strcmp(argv[3], mode.name) != 0) continue;
      Use(mode);
      LiveOptions options;
      options.rate = std::atoi(argv[2]);
      options.seconds = std::atof(argv[4]);
      options.memoryAt = {1};
      const LiveResult run = LiveRun(options, "one");
      if (!run.ok) return 1;
      ReportCpu((std::string(argv[2]) + "hz_" + mode.name).c_str(), run);
    }
    bench::UseDefault();
    return 0;
  }
  if (cpuOnly > 0) {
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    for (int round = 0; round < rounds; ++round) {
      for (int rate : {400, 2000}) {
        for (const Mode& mode : kModes) {
          Use(mode);
          LiveOptions options;
          options.rate = rate;
          options.seconds = cpuOnly;
          options.memoryAt = {1};
          const LiveResult run = LiveRun(options, std::to_string(rate) + mode.name + std::to_string(round));
          if (!run.ok) return 1;
          ReportCpu((std::to_string(rate) + "hz_" + mode.name).c_str(), run);
        }
      }
    }
    bench::UseDefault();
    return 0;
  }
  if (latencyOnly <= 0 && !AgreementCpuAndMemory(quick)) return 1;

  // Decisions that change every two epochs: the motor follows each change;
  // over 100 changes in the full run, for each way of the readers.
  for (const Mode& mode : kModes) {
    Use(mode);
    LiveOptions changes;
    changes.epoch = latencyEpoch;
    changes.seconds = latencyOnly > 0 ? latencyOnly : quick ? 4.5 : 215;
    changes.wakeOffDelay = 1;
    changes.latency = true;
    changes.hypnogram =
        podsim::Hypnogram::Scripted({{SleepStage::kWake, 2}, {SleepStage::kNonRem, 2}}, latencyEpoch);
    LiveResult latency = LiveRun(changes, std::string("c") + mode.name);
    if (!latency.ok) return 1;
    const std::string m = mode.name;
    ReportSpread("last_sample_to_score_" + m, latency.epochEnds, "ms");
    ReportSpread("last_sample_to_5790_" + m, latency.latencies, "ms");
    ReportSpread("score_to_5790_" + m, latency.fromScore, "ms");
  }
  bench::UseDefault();
  return 0;
}
