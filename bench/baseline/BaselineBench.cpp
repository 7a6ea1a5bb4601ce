// The baseline analysis of one condition (Delta, 0.5-4 Hz) over a day-long
// recording of one channel at 400 Hz, through the editor's analysis code
// without its window: wall time and peak memory. Beside it, in the same run,
// numpy (Debian's /usr/bin/python3) does the same per-window steps on the
// same file: FFT, band mask, inverse FFT, mean magnitude of each 2-second
// window. The peak heap is also taken for a recording a 24th as long: it
// should not grow with the length beyond the one value kept per window.
//   bench_baseline [--quick] [--dir PATH]
// Prints "name: value unit" lines.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scoring/BandPreset.h"
#include "scoring/BaselineAnalysis.h"
#include "scoring/BaselineFixtures.h"
#include "support/BenchReport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 400.0;

using jex::bench::Print;
double Seconds(Clock::time_point since) { return jex::bench::SecondsSince(since); }
[[noreturn]] void Die(const std::string& what) { jex::bench::Die("bench_baseline", what); }

// Bytes of heap in use now (arenas and mapped blocks).
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void WarmPageCache(const std::string& path) {
  std::vector<char> buffer(1 << 20);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Die("cannot open " + path);
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
  close(fd);
}

struct Run {
  double seconds = 0;
  double peakHeapMegabytes = 0;  // above the heap in use at the start
  BaselineAnalysis result;
};

ScoreRuleAtom DeltaCondition() {
  ScoreRuleAtom delta;
  delta.ApplyPreset(kBandDelta);
  return delta;
}

// Timed without a progress callback; then analysed again with the heap in
// use sampled before every window and at the end, for its peak.
Run Analyse(const std::string& path) {
  Run run;
  std::string error;
  const auto start = Clock::now();
  if (!AnalyzeBaseline(path, "EEG1", DeltaCondition(), &run.result, &error)) Die(path + ": " + error);
  run.seconds = Seconds(start);

  BaselineAnalysis again;
  const size_t before = HeapInUse();
  size_t peak = before;
  if (!AnalyzeBaseline(path, "EEG1", DeltaCondition(), &again, &error, [&](int64_t, int64_t) {
        peak = std::max(peak, HeapInUse());
        return true;
      }))
    Die(path + ": " + error);
  peak = std::max(peak, HeapInUse());
  run.peakHeapMegabytes = static_cast<double>(peak - before) / 1048576.0;
  return run;
}

struct Numpy {
  bool ok = false;
  double loop = 0, batched = 0;
  long windows = 0;
  std::vector<double> values;
};

Numpy RunNumpy(const std::string& path) {
  Numpy numpy;
  const std::string command =
      std::string("/usr/bin/python3 ") + JEX_BENCH_BASELINE_DIR + "/baseline_windows.py '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return numpy;
  char line[256];
  int matches = 0;
  while (std::fgets(line, sizeof line, pipe)) {
    double value = 0;
    if (std::sscanf(line, "numpy_loop_s %lf", &value) == 1) numpy.loop = value;
    if (std::sscanf(line, "numpy_batched_s %lf", &value) == 1) numpy.batched = value;
    if (std::sscanf(line, "windows %ld", &numpy.windows) == 1) continue;
    if (std::sscanf(line, "value %lf", &value) == 1) numpy.values.push_back(value);
    if (std::sscanf(line, "batched_matches_loop %d", &matches) == 1) continue;
  }
  numpy.ok = pclose(pipe) == 0 && numpy.loop > 0 && numpy.values.size() == 2 && matches == 1;
  return numpy;
}

}  // namespace

int main(int argc, char** argv) {
  int longSeconds = 24 * 3600;
  std::string dir;
  if (const char* binary = std::getenv("JEX_BINARY_DIR")) dir = binary;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) {
      longSeconds = 1200;
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      dir = argv[++i];
    } else {
      Die(std::string("unknown argument ") + argv[i]);
    }
  }
  const int shortSeconds = longSeconds / 24;
  if (dir.empty()) dir = std::filesystem::current_path().string();
  std::string pattern = dir + "/baseline-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) Die("cannot make a folder in " + dir);
  const std::string folder = pattern;
  const std::string longPath = folder + "/long.edf", shortPath = folder + "/short.edf";
  std::string why;
  if (!baseline_fixture::WriteLongBaseline(longPath, longSeconds, kRate, &why) ||
      !baseline_fixture::WriteLongBaseline(shortPath, shortSeconds, kRate, &why)) {
    Die(why);
  }
  WarmPageCache(shortPath);
  WarmPageCache(longPath);

  const Run small = Analyse(shortPath);
  const Run day = Analyse(longPath);
  const uint32_t windows = day.result.values.GetCount();
  if (windows != static_cast<uint32_t>(longSeconds / 2)) Die("wrong window count " + std::to_string(windows));
  // The values as the system keeps them: a typed array holds a scratch
  // buffer as large as its data, so 32 bytes a window.
  const double valueMegabytes = 2.0 * windows * sizeof(complex_t) / 1048576.0;

  Print("recording_hours", longSeconds / 3600.0, "h");
  Print("windows", windows, "windows");
  Print("transform_length", day.result.transformLength, "points");
  Print("analysis_time", day.seconds, "s");
  Print("analysis_per_window", day.seconds / windows * 1e6, "us");
  Print("peak_heap_long", day.peakHeapMegabytes, "MB");
  Print("peak_heap_short", small.peakHeapMegabytes, "MB");
  Print("values_kept_long", valueMegabytes, "MB");
  Print("peak_heap_beyond_values_long", day.peakHeapMegabytes - valueMegabytes, "MB");
  Print("peak_heap_beyond_values_short", small.peakHeapMegabytes - valueMegabytes / 24, "MB");

  const Numpy numpy = RunNumpy(longPath);
  std::filesystem::remove_all(folder);
  if (!numpy.ok) {
    Print("numpy_available", 0, "flag");
    return 0;
  }
  if (numpy.windows != static_cast<long>(windows)) Die("numpy counted " + std::to_string(numpy.windows) + " windows");
  const double first = day.result.values.Get(0).re, last = day.result.values.Get(windows - 1).re;
  const double difference = std::fmax(std::fabs(first - numpy.values[0]) / std::fabs(numpy.values[0]),
                                      std::fabs(last - numpy.values[1]) / std::fabs(numpy.values[1]));
  Print("numpy_loop_time", numpy.loop, "s");
  Print("numpy_batched_time", numpy.batched, "s");
  Print("numpy_loop_over_ours", numpy.loop / day.seconds, "x");
  Print("numpy_batched_over_ours", numpy.batched / day.seconds, "x");
  std::printf("value_difference_to_numpy: %.2e relative\n", difference);
  // Both must compute the same thing, or the comparison means nothing (the
  // reader hands samples over as floats: about 1e-7 apart).
  return difference < 1e-5 ? 0 : 1;
}
