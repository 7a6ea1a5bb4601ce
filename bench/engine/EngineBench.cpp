// The experiment engine against the emulated units, with rules written from
// the emulator's documented signal model before any run (tools/demo/
// EmulatedMouseRules.h):
//   - agreement of the scores with the emulator's ground truth: sleep (2, 3,
//     6) against wake as Cohen's kappa (goal at least 0.9), and the three
//     stages as they come; once over hours of the model's signal fed straight
//     into the epoch cycle, once over the epochs of the live run;
//   - CPU of the process while streaming through the whole device stack at
//     400 and 2000 Hz, split into the emulator's threads, the device stack's
//     (the epoch cycle runs on the 5730's packet thread) and the engine's
//     timer (goal: device stack under 2% of one core);
//   - time from an epoch's last sample to "SetMotorState" with the new
//     decision reaching the emulated 5790 (goal at most 520 ms);
//   - resident memory after 1 and after 10 minutes of streaming.
// Prints "name: value unit" lines; --quick runs every part briefly.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/EpochCycle.h"
#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "demo/EmulatedMouseRules.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "podsim/MouseSleepSignal.h"

namespace {

using Clock = std::chrono::steady_clock;
using podsim::SleepStage;

void Print(const char* name, double value, const char* unit) { std::printf("%s: %.4g %s\n", name, value, unit); }

// ---------------------------------------------------------------- agreement

// Rows: the truth (1 wake, 2 non-REM, 3 REM); columns: the score.
struct Confusion {
  std::map<std::pair<int, int>, long> cells;
  void Add(int truth, int score) { ++cells[{truth, score}]; }
  long Total() const {
    long n = 0;
    for (const auto& cell : cells) n += cell.second;
    return n;
  }
  // Kappa and agreement after mapping both sides through `classOf`.
  template <typename F>
  std::pair<double, double> KappaAndAgreement(F classOf) const {
    std::map<int, double> rows, columns;
    double agree = 0, n = 0;
    for (const auto& [key, count] : cells) {
      const int t = classOf(key.first), s = classOf(key.second);
      rows[t] += count;
      columns[s] += count;
      if (t == s) agree += count;
      n += count;
    }
    if (n == 0) return {0, 0};
    double expected = 0;
    for (const auto& [c, count] : rows) expected += (count / n) * (columns.count(c) ? columns[c] / n : 0);
    const double observed = agree / n;
    return {expected < 1 ? (observed - expected) / (1 - expected) : 1.0, observed};
  }
};

int SleepOrWake(int code) { return code == 2 || code == 3 || code == 6 ? 1 : code == 1 ? 0 : -1; }
int Stage(int code) { return code; }  // 6 "sleep" and 255 stay classes of their own

void ReportAgreement(const char* prefix, const Confusion& confusion) {
  const auto [kappa, agreement] = confusion.KappaAndAgreement(SleepOrWake);
  const auto [kappa3, agreement3] = confusion.KappaAndAgreement(Stage);
  const std::string p = prefix;
  Print((p + "_epochs").c_str(), static_cast<double>(confusion.Total()), "epochs");
  Print((p + "_kappa_sleep_wake").c_str(), kappa, "kappa");
  Print((p + "_agreement_sleep_wake").c_str(), 100 * agreement, "%");
  Print((p + "_kappa_three_stages").c_str(), kappa3, "kappa");
  Print((p + "_agreement_three_stages").c_str(), 100 * agreement3, "%");
}

// Scores epochs of the model's signal through the epoch cycle, faster than
// real time: the unit's codes and back, as the device stack would give them.
class ScoreCollector : public EngineView {
 public:
  void OnEpochScored(const EpochReport& report) override { scores.push_back(report.score); }
  std::vector<int> scores;
};

void OfflineAgreement(bool quick) {
  const std::vector<uint64_t> seeds = quick ? std::vector<uint64_t>{1} : std::vector<uint64_t>{1, 2, 3};
  const int epochs = quick ? 30 : 2160;  // 6 hours of 10 s epochs
  const double rate = 400, epoch = 10;
  const double gain = podsim::UnitGainForCode(0);
  const double microvoltsPerCode = 4.096 / 16384 / gain * 1e6;
  Confusion confusion;
  const auto start = Clock::now();
  for (uint64_t seed : seeds) {
    auto hypnogram = podsim::Hypnogram::LightPhase(seed, epoch);
    podsim::MouseSleepSignal mouse(hypnogram, seed);
    EngineState state;
    ApplyDefaultRules(state.rules, kDefaultWakeOffDelay, epoch);
    demo::ApplyEmulatedMouseRules(state.rules);
    EpochLayout layout;
    layout.channelCount = 3;
    layout.samplesPerEpoch = static_cast<int>(rate * epoch);
    layout.samplePeriod = 1 / rate;
    layout.epochLength = epoch;
    layout.signals.channels = {-1, -1, -1};
    ScoreCollector view;
    EpochCycle cycle(state, layout, EDFDataRecord(), nullptr, nullptr, &view);
    double sample[3];
    for (long n = 0; n < static_cast<long>(epochs) * layout.samplesPerEpoch; ++n) {
      mouse.Next(rate, sample);
      for (double v : sample) cycle.OnSample((podsim::MicrovoltsToUnitCode(v, gain) + 0.5) * microvoltsPerCode);
    }
    for (size_t k = 0; k < view.scores.size(); ++k) {
      confusion.Add(static_cast<int>(hypnogram->StageOfEpoch(k)), view.scores[k]);
    }
  }
  ReportAgreement("model_signal", confusion);
  Print("model_signal_scoring_speed",
        confusion.Total() * epoch / std::chrono::duration<double>(Clock::now() - start).count(),
        "signal_s_per_s");
}

// ---------------------------------------------------------------- process measures

std::set<int> Threads() {
  std::set<int> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    }
    closedir(dir);
  }
  return ids;
}

// CPU seconds (user + system) of one thread of this process.
double ThreadCpu(int id) {
  std::ifstream in("/proc/self/task/" + std::to_string(id) + "/stat");
  std::string text;
  std::getline(in, text);
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stod(field);
    if (i == 15) system = std::stod(field);
  }
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double SetCpu(const std::set<int>& ids) {
  double total = 0;
  for (int id : ids) total += ThreadCpu(id);
  return total;
}

double ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

double ResidentMegabytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::set<int> Minus(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> out;
  for (int id : a) {
    if (!b.count(id)) out.insert(id);
  }
  return out;
}

// ---------------------------------------------------------------- live runs

// Remembers each epoch and, for each change of the decision, when it was made.
class LiveView : public EngineView {
 public:
  void OnEpochScored(const EpochReport& report) override {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back(report);
    if (report.decision != lastDecision) {
      changes.push_back({Clock::now(), report.decision});
      lastDecision = report.decision;
    }
  }
  std::mutex mutex;
  std::vector<EpochReport> reports;
  std::vector<std::pair<Clock::time_point, bool>> changes;
  bool lastDecision = false;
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
  double processCpu = 0, deviceCpu = 0, emulatorCpu = 0, timerCpu = 0, seconds = 0;
  std::vector<double> deviceThreads;  // each device-stack thread's share, largest first
  std::vector<double> memory;
  std::vector<double> latencies;  // ms
  Confusion confusion;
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
  auto mouseDevice = podsim::AddEmulated5730Device(mouse, "B5730" + tag);
  auto rotorDevice = podsim::AddEmulated5790Device(rotor, "B5790" + tag);
  const std::set<int> emulator = Minus(Threads(), before);

  std::string error;
  ExperimentSetup setup;
  setup.acquisition = OpenAcquisitionUnit("B5730" + tag, options.rate, &error);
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
    demo::ApplyEmulatedMouseRules(engine.GetRuleSet());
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
    const std::set<int> timer = Minus(Minus(Minus(Threads(), before), emulator), deviceStack);

    // The latency watcher: when the 5790's motor takes each new decision.
    std::atomic<bool> watching{options.latency};
    std::thread watcher([&] {
      size_t next = 0;
      while (watching) {
        std::pair<Clock::time_point, bool> change;
        bool pending = false;
        {
          std::lock_guard<std::mutex> lock(view.mutex);
          if (next < view.changes.size()) {
            change = view.changes[next];
            pending = true;
          }
        }
        if (pending && (rotor->GetMotor().state != 0) == change.second) {
          result.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - change.first).count());
          ++next;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });

    // Measure from a few seconds in, once everything runs.
    const auto begin = Clock::now();
    const double warmUp = std::min(5.0, options.seconds / 4);
    std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
    const double process0 = ProcessCpu(), device0 = SetCpu(deviceStack), emulator0 = SetCpu(emulator),
                 timer0 = SetCpu(timer);
    std::map<int, double> thread0;
    for (int id : deviceStack) thread0[id] = ThreadCpu(id);
    const auto measureStart = Clock::now();
    for (double at : options.memoryAt) {
      std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
      result.memory.push_back(ResidentMegabytes());
    }
    std::this_thread::sleep_until(
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds)));
    result.seconds = std::chrono::duration<double>(Clock::now() - measureStart).count();
    result.processCpu = (ProcessCpu() - process0) / result.seconds;
    result.deviceCpu = (SetCpu(deviceStack) - device0) / result.seconds;
    result.emulatorCpu = (SetCpu(emulator) - emulator0) / result.seconds;
    result.timerCpu = (SetCpu(timer) - timer0) / result.seconds;
    for (int id : deviceStack) result.deviceThreads.push_back((ThreadCpu(id) - thread0[id]) / result.seconds);
    std::sort(result.deviceThreads.rbegin(), result.deviceThreads.rend());
    watching = false;
    watcher.join();
    engine.EndExperiment();
    std::remove(path);
  }
  const std::shared_ptr<podsim::Hypnogram> truth = mouse->GetHypnogram();
  for (const EpochReport& report : view.reports) {
    result.confusion.Add(static_cast<int>(truth->StageOfEpoch(static_cast<uint64_t>(report.epochNumber - 1))),
                         report.score);
  }
  emulation::RemoveDevice(mouseDevice);
  emulation::RemoveDevice(rotorDevice);
  result.ok = true;
  return result;
}

void ReportCpu(const char* rate, const LiveResult& run) {
  const std::string r = rate;
  Print(("cpu_process_" + r).c_str(), 100 * run.processCpu, "%_of_one_core");
  Print(("cpu_device_stack_" + r).c_str(), 100 * run.deviceCpu, "%_of_one_core");
  Print(("cpu_emulator_" + r).c_str(), 100 * run.emulatorCpu, "%_of_one_core");
  Print(("cpu_engine_timer_" + r).c_str(), 100 * run.timerCpu, "%_of_one_core");
  // The two units run four threads each; the epoch cycle runs on the 5730's packet thread.
  for (size_t i = 0; i < run.deviceThreads.size() && i < 4; ++i) {
    Print(("cpu_device_thread" + std::to_string(i + 1) + "_" + r).c_str(), 100 * run.deviceThreads[i], "%_of_one_core");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // --cpu-only SECONDS: only the two CPU runs, each this long.
  const double cpuOnly = argc > 2 && std::strcmp(argv[1], "--cpu-only") == 0 ? std::atof(argv[2]) : 0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  if (cpuOnly > 0) {
    for (int rate : {400, 2000}) {
      LiveOptions options;
      options.rate = rate;
      options.seconds = cpuOnly;
      options.memoryAt = {1};
      const LiveResult run = LiveRun(options, std::to_string(rate));
      if (!run.ok) return 1;
      ReportCpu(rate == 400 ? "400hz" : "2000hz", run);
    }
    return 0;
  }
  OfflineAgreement(quick);

  // 400 Hz with 10 s epochs: CPU, resident memory over time, live agreement.
  LiveOptions slow;
  slow.seconds = quick ? 2.5 : 600;
  slow.epoch = quick ? 1 : 10;
  slow.memoryAt = quick ? std::vector<double>{1, 2} : std::vector<double>{60, 600};
  const LiveResult at400 = LiveRun(slow, "a");
  if (!at400.ok) return 1;
  ReportCpu("400hz", at400);
  Print(quick ? "rss_after_1s" : "rss_after_1min", at400.memory[0], "MiB");
  Print(quick ? "rss_after_2s" : "rss_after_10min", at400.memory[1], "MiB");
  ReportAgreement("live_400hz", at400.confusion);

  LiveOptions fast;
  fast.rate = 2000;
  fast.seconds = quick ? 2 : 60;
  fast.epoch = quick ? 1 : 10;
  const LiveResult at2000 = LiveRun(fast, "b");
  if (!at2000.ok) return 1;
  ReportCpu("2000hz", at2000);

  // Decisions that change every two epochs: the motor follows each epoch.
  LiveOptions changes;
  changes.epoch = 1;
  changes.seconds = quick ? 4.5 : 120;
  changes.wakeOffDelay = 1;
  changes.latency = true;
  changes.hypnogram = podsim::Hypnogram::Scripted({{SleepStage::kWake, 2}, {SleepStage::kNonRem, 2}}, 1.0);
  LiveResult latency = LiveRun(changes, "c");
  if (!latency.ok) return 1;
  std::vector<double>& ms = latency.latencies;
  std::sort(ms.begin(), ms.end());
  Print("decision_to_5790_samples", static_cast<double>(ms.size()), "changes");
  if (!ms.empty()) {
    double sum = 0;
    for (double v : ms) sum += v;
    Print("decision_to_5790_mean", sum / ms.size(), "ms");
    Print("decision_to_5790_p95", ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], "ms");
    Print("decision_to_5790_max", ms.back(), "ms");
  }
  return 0;
}
