// The epoch end against the packet thread: the epoch cycle fed as the 5730
// delivers its samples (a block of 20 ms at a time), with the experiment's
// file written as in a run, at 400 and 2000 Hz and epochs of 1, 10, 300 and
// 3600 s with the default rules, and at 300 s with 64 more rules on bands of
// their own. For each:
//   - the longest handling of one delivery on the feeding (packet) thread,
//     wall clock and thread CPU (goal: under 5 ms), the epoch it came in and
//     the page faults it took, the deliveries over 1 ms of CPU and the page
//     faults of all deliveries (the buffers' pages should all be there),
//     beside the longest thread CPU of the same calls, locks and stores
//     done without the cycle after each delivery, and how many of those
//     took over 1 ms (what the machine adds to any short work);
//   - how often that thread waited for the scoring of the epoch before;
//   - time from an epoch's last sample to its score: the first epoch and the
//     mean of the others (at 10 s, goal: no worse than before, 8.1 ms mean);
//   - memory per epoch sample: what the cycle holds of the heap once its
//     epochs are scored, over the samples per epoch (goal: at most 200 B),
//     and the growth of resident memory beside it.
// The samples come faster than real time, but each epoch's last block waits,
// outside the measure, until the epoch before is scored or until an epoch's
// length has passed since it was handed over, as in real time (the first
// one until the scoring thread has prepared itself, which it prints); at
// 10 s the blocks after an epoch end come every 20 ms until its score is out. Each
// configuration runs in a process of its own (--config RATE SECONDS RULES
// EPOCHS), so that the memory of one does not count for the next.
// Prints "name: value unit" lines with each goal beside; --quick runs short
// epochs only.
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/EpochCycle.h"
#include "podsim/MouseSleepSignal.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"
#include "support/ProcessMeasures.h"
#include "support/ThreadCpu.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Page faults the calling thread has taken (minor and major).
long ThreadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Bytes the allocator has handed out and not got back, in every arena.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void Print(const std::string& name, double value, const char* unit, const char* goal = nullptr) {
  if (goal) {
    std::printf("%s: %.4g %s  (goal: %s)\n", name.c_str(), value, unit, goal);
  } else {
    std::printf("%s: %.4g %s\n", name.c_str(), value, unit);
  }
  std::fflush(stdout);
}

// Each epoch's score time, on whatever thread scores.
class TimingView : public EngineView {
 public:
  void OnEpochScored(const EpochReport&) override {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    scored_.push_back(now);
    count_.store(static_cast<int64_t>(scored_.size()));
  }
  int64_t Count() const { return count_.load(); }
  Clock::time_point ScoredAt(size_t k) {
    std::lock_guard<std::mutex> lock(mutex_);
    return scored_.at(k);
  }

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> scored_;
  std::atomic<int64_t> count_{0};
};

// The control's handling of one sample: what the cycle does for one, a
// call, a lock and a store, without the epoch.
std::mutex g_controlLock;
[[gnu::noinline]] void StoreUnderLock(std::vector<double>& buffer, size_t at, double value) {
  std::lock_guard<std::mutex> lock(g_controlLock);
  buffer[at % buffer.size()] = value;
}

// 64 rules, each with one condition on a band of its own.
void AddDistinctBandRules(ScoreRuleSet& rules, int count) {
  cpMutexLocker locker(rules.GetLock());
  for (int i = 0; i < count; ++i) {
    ScoreRule rule("Band " + std::to_string(i), kScoreArtifact);
    const float low = 0.5f + 1.5f * static_cast<float>(i);
    rule.AddAtom(ScoreRuleAtom(static_cast<uint16_t>(i % 3), low, low + 1.0f, 0.0f, 1.0f));
    rules.AddRule(rule);
  }
}

std::vector<ExperimentChannel> Channels(double rate) {
  std::vector<ExperimentChannel> channels;
  for (const char* name : {"EEG1", "EEG2", "EMG"}) {
    ExperimentChannel channel;
    channel.name = name;
    channel.units = "uV";
    channel.adc_bits = 14;
    channel.sample_rate = rate;
    channel.code_to_volts = [](int code) { return (code + 0.5) * 4.9232e-8; };
    channels.push_back(channel);
  }
  return channels;
}

int RunConfig(int rate, double seconds, int extraRules, int epochs) {
  const std::string tag = "epoch_end_" + std::to_string(rate) + "hz_" + std::to_string(static_cast<int>(seconds)) +
                          "s" + (extraRules ? "_" + std::to_string(extraRules) + "_rules" : std::string());
  // The mouse's signal, 20 s of it, played again and again.
  const int frames = static_cast<int>(rate * std::min(seconds, 20.0));
  std::vector<double> signal(static_cast<size_t>(frames) * 3);
  {
    auto hypnogram = podsim::Hypnogram::LightPhase(3, 10.0);
    podsim::MouseSleepSignal mouse(hypnogram, 3);
    for (int f = 0; f < frames; ++f) mouse.Next(rate, &signal[static_cast<size_t>(f) * 3]);
  }
  const std::string path = "/tmp/jex_bench_epoch_end_" + std::to_string(getpid()) + ".edf";
  EDFFile file;
  ExperimentSignalLayout signals;
  if (!file.Open(path, true) || !file.SetRecordDuration(seconds) ||
      !ExperimentSignalSet(file, "5730", Channels(rate), &signals) || !file.WriteHeader()) {
    std::fprintf(stderr, "bench: the file %s cannot be made\n", path.c_str());
    return 1;
  }
  EpochLayout layout;
  layout.channelCount = 3;
  layout.samplesPerEpoch = signals.channel_samples.front();
  layout.samplePeriod = 1.0 / rate;
  layout.epochLength = seconds;
  layout.signals = signals;
  // The control's buffer (below), as large as an epoch's and with its pages
  // there, as the cycle's are: its stores reach new pages as often as the
  // cycle's do. Made before the memory is measured.
  std::vector<double> control(static_cast<size_t>(layout.samplesPerEpoch) * 3, 1.0);

  EngineState state;
  ApplyDefaultRules(state.rules, kDefaultWakeOffDelay, seconds);
  AddDistinctBandRules(state.rules, extraRules);
  const double before = jex::bench::ResidentMegabytes();
  const double heapBefore = HeapInUse();
  state.recording = true;
  TimingView view;
  EdfRecordWriter writer(file, signals.start_time);
  const Clock::time_point created = Clock::now();
  auto cycle = std::make_unique<EpochCycle>(state, layout, file.MakeRecord(), &writer, nullptr, &view);
  double prepared = 0;

  const int perDelivery = rate / 50;
  const long perEpoch = layout.samplesPerEpoch;
  double longest = 0, longestCpu = 0;
  // Where the longest in thread CPU came, and the page faults it took.
  int longestEpoch = 0;
  bool longestAtEnd = false;
  long longestFaults = 0, faults = 0, slowDeliveries = 0, slowControls = 0;
  size_t controlAt = 0;
  double longestControl = 0;
  std::vector<Clock::time_point> lastSample(static_cast<size_t>(epochs));
  Clock::time_point handedOver;
  long frame = 0;
  for (int k = 0; k < epochs; ++k) {
    for (long j = 0; j < perEpoch; j += perDelivery) {
      const long count = std::min<long>(perDelivery, perEpoch - j);
      const bool boundary = j + count == perEpoch;
      // As in real time: the epoch before is scored, or a whole epoch has passed.
      if (boundary && k == 0) {
        // The scoring thread prepares itself within the first epoch (far
        // shorter than one at every length here).
        cycle->WaitForScoring();
        prepared = Ms(Clock::now() - created);
      }
      if (boundary && k > 0) {
        const Clock::time_point due =
            handedOver + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (view.Count() < k && Clock::now() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      // At 10 s the blocks after an epoch end come at their real pace until its score is out.
      if (seconds == 10 && k > 0 && view.Count() < k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const Clock::time_point start = Clock::now();
      const long faultsBefore = ThreadPageFaults();
      const double cpu = ThreadCpuMs();
      for (long f = 0; f < count; ++f) {
        if (boundary && f == count - 1) lastSample[static_cast<size_t>(k)] = Clock::now();
        const double* v = &signal[static_cast<size_t>(frame++ % frames) * 3];
        for (int c = 0; c < 3; ++c) cycle->OnSample(v[c]);
      }
      const double used = ThreadCpuMs() - cpu;
      const long taken = ThreadPageFaults() - faultsBefore;
      const Clock::time_point end = Clock::now();
      longest = std::max(longest, Ms(end - start));
      faults += taken;
      if (used > 1.0) ++slowDeliveries;
      if (used > longestCpu) {
        longestCpu = used;
        longestEpoch = k;
        longestAtEnd = boundary;
        longestFaults = taken;
      }
      if (boundary) handedOver = end;
      // The same handling of samples without the cycle: a call, a lock and
      // a store into an epoch-sized buffer whose pages are there, for each
      // sample. Its longest time is what the machine (preemption, other
      // processes, the host) adds to any short work.
      const double controlStart = ThreadCpuMs();
      for (long f = 0; f < count * 3; ++f) StoreUnderLock(control, controlAt++, 0.5 * static_cast<double>(f));
      const double controlUsed = ThreadCpuMs() - controlStart;
      longestControl = std::max(longestControl, controlUsed);
      if (controlUsed > 1.0) ++slowControls;
    }
  }
  while (view.Count() < epochs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double memory = (HeapInUse() - heapBefore) / static_cast<double>(perEpoch);
  const double resident = (jex::bench::ResidentMegabytes() - before) * 1024.0 * 1024.0 / static_cast<double>(perEpoch);

  Print(tag + "_longest_delivery", longest, "ms", "< 5 ms");
  Print(tag + "_longest_delivery_cpu", longestCpu, "ms", "< 5 ms");
  Print(tag + "_longest_delivery_cpu_in_epoch", longestEpoch + 1, longestAtEnd ? "(its last delivery)" : "");
  Print(tag + "_longest_delivery_cpu_page_faults", static_cast<double>(longestFaults), "faults");
  Print(tag + "_longest_control_cpu", longestControl, "ms");
  Print(tag + "_controls_over_1ms_cpu", static_cast<double>(slowControls), "deliveries");
  Print(tag + "_deliveries_over_1ms_cpu", static_cast<double>(slowDeliveries), "deliveries");
  Print(tag + "_page_faults_while_delivering", static_cast<double>(faults), "faults");
  Print(tag + "_scoring_waits", static_cast<double>(cycle->GetScoringWaits()), "epochs");
  Print(tag + "_scoring_prepared_after", prepared, "ms");
  Print(tag + "_first_score_latency", Ms(view.ScoredAt(0) - lastSample[0]), "ms");
  double sum = 0;
  for (int k = 1; k < epochs; ++k)
    sum += Ms(view.ScoredAt(static_cast<size_t>(k)) - lastSample[static_cast<size_t>(k)]);
  Print(tag + "_score_latency_mean", sum / std::max(epochs - 1, 1), "ms",
        seconds == 10 ? "no worse than before (8.1 ms mean)" : nullptr);
  Print(tag + "_memory_per_epoch_sample", memory, "B", "<= 200 B");
  Print(tag + "_resident_growth_per_epoch_sample", resident, "B");
  cycle.reset();
  file.Close();
  std::filesystem::remove(path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc > 5 && std::strcmp(argv[1], "--config") == 0)
    return RunConfig(std::atoi(argv[2]), std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  struct Config {
    int rate;
    double seconds;
    int rules, epochs;
  };
  std::vector<Config> configs;
  if (quick) {
    configs = {{400, 1, 0, 4}, {2000, 2, 0, 3}, {400, 2, 64, 3}};
  } else {
    for (int rate : {400, 2000}) {
      configs.push_back({rate, 1, 0, 20});
      configs.push_back({rate, 10, 0, 8});
      configs.push_back({rate, 300, 0, 3});
      configs.push_back({rate, 3600, 0, 3});
    }
    configs.push_back({2000, 300, 64, 3});
  }
  Print("load_average", bench::LoadAverage(), "runnable");
  for (const Config& config : configs) {
    char command[512];
    std::snprintf(command, sizeof command, "'%s' --config %d %g %d %d", argv[0], config.rate, config.seconds,
                  config.rules, config.epochs);
    if (std::system(command) != 0) return 1;
  }
  Print("load_average", bench::LoadAverage(), "runnable");
  return 0;
}
