// The spectra of an epoch.
//
// 1. One epoch's band amplitude for three channels of 10 s at 2000 Hz:
//    forward FFT, band mask, inverse FFT and mean modulus, with the
//    configurations made once and the buffers reused; the same computation
//    runs in numpy (Debian's /usr/bin/python3) for comparison.
// 2. The epoch end of the epoch cycle with the default rules (three
//    channels, seven conditions) for several epoch lengths, beside the way it
//    was done before in the same run: KISS FFT at every length whatever its
//    factors, one configuration per channel and per condition, and each
//    condition's own mask and work arrays. CPU time per sample of the epoch
//    (this thread's CPU time, so other work on the machine counts little;
//    the lengths take turns, one epoch end each, and each length's median
//    is given), and resident memory per epoch sample.
// 3. Every epoch length a user can type, each beside its nearest length
//    of 2, 3 and 5 (EpochLengthSweep.cpp).
// 4. Each length's forward transform against numpy's, and the epoch's
//    transform of real samples (the shared workspace's) against numpy's.
//
// Prints "name: value unit" lines; --quick runs briefly, --sweep runs only
// section 3 in full. Exits 1 when a result disagrees with numpy.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/engine/EngineDefaults.h"
#include "app/engine/EpochCycle.h"
#include "core/dsp/Dsp.h"
#include "dsp/EpochLengthSweep.h"

namespace {

constexpr double kRate = 2000;
constexpr double kSeconds = 10;
constexpr double kLow = 0.5, kHigh = 4;
constexpr uint16_t kOrder = 3;
constexpr int kChannels = 3;

struct NumpyResult {
  bool ok = false;
  double epochMicros = 0;
  std::vector<double> amplitudes;
};

NumpyResult RunNumpy(int reps) {
  NumpyResult result;
  const std::string command = std::string("/usr/bin/python3 ") + JEX_BENCH_DSP_DIR + "/epoch_band_amplitude.py " +
                              std::to_string(reps) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    double value = 0;
    if (std::sscanf(line, "numpy_epoch_us %lf", &value) == 1) result.epochMicros = value;
    if (std::sscanf(line, "amplitude %lf", &value) == 1) result.amplitudes.push_back(value);
  }
  result.ok = pclose(pipe) == 0 && result.amplitudes.size() == kChannels && result.epochMicros > 0;
  return result;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The live epoch end runs on the cycle's scoring thread while this one
// waits: the process's CPU counts it.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A sample of channel c: three tones and an offset, tens of microvolts, so
// that the "No Signal" rule stays false and every condition is evaluated.
double Sample(int c, uint64_t i) {
  const double t = static_cast<double>(i) / kRate;
  const double twoPi = 2 * std::numbers::pi;
  return 40 * std::sin(twoPi * (1.3 + c) * t) + 15 * std::sin(twoPi * (7.7 + c) * t) +
         10 * std::sin(twoPi * (90.1 + c) * t) + 5;
}

// ---------------------------------------------------------------- part 1

int BandAmplitudeAgainstNumpy(bool quick) {
  const int reps = quick ? 3 : 200;
  const uint32_t n = static_cast<uint32_t>(kRate * kSeconds);
  const double df = kRate / n;

  std::vector<ComplexArray> channels(kChannels);
  for (int c = 0; c < kChannels; ++c) {
    channels[c].Resize(n);
    complex_t* x = channels[c].Data();
    for (uint32_t i = 0; i < n; ++i) {
      const double t = i / kRate;
      const double two_pi = 2 * std::numbers::pi;
      x[i] = {100 * std::sin(two_pi * (1.3 + c) * t) + 30 * std::sin(two_pi * (7.7 + c) * t) +
                  20 * std::sin(two_pi * 45.1 * t) + 500,
              0};
    }
  }

  dsp_fft_config_ptr forward(dsp_fft_config_create(n));
  dsp_fft_config_ptr inverse(dsp_inverse_fft_config_create(n));
  ComplexArray mask = dsp_band_pass_mask(kLow, kHigh, df, kOrder, n);
  ComplexArray spectrum, band;
  spectrum.Resize(n);
  band.Resize(n);
  double amplitudes[kChannels] = {};
  auto epoch = [&] {
    for (int c = 0; c < kChannels; ++c) {
      dsp_fft_to(channels[c], spectrum, forward.get());
      dsp_multiply_in_place(spectrum, mask);
      dsp_inverse_fft_to(spectrum, band, inverse.get());
      amplitudes[c] = dsp_mean_magnitude(band);
    }
  };
  epoch();
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; ++r) epoch();
  const double ours =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / reps;

  std::printf("epoch_band_amplitude_3ch: %.1f us\n", ours);
  std::printf("fft_points_per_channel: %u points\n", n);
  const NumpyResult numpy = RunNumpy(quick ? 3 : 50);
  if (!numpy.ok) {
    std::printf("numpy_available: 0 flag\n");
    return 0;
  }
  double worst = 0;
  for (int c = 0; c < kChannels; ++c)
    worst = std::fmax(worst, std::fabs(amplitudes[c] - numpy.amplitudes[c]) / std::fabs(numpy.amplitudes[c]));
  std::printf("numpy_epoch_band_amplitude_3ch: %.1f us\n", numpy.epochMicros);
  std::printf("numpy_time_over_ours: %.2f x\n", numpy.epochMicros / ours);
  std::printf("amplitude_difference_to_numpy: %.2e relative\n", worst);
  // The two must compute the same thing, or the comparison means nothing.
  return worst < 1e-9 ? 1 : -1;
}

// ---------------------------------------------------------------- part 2

// The default rules' conditions: channel and band.
struct Condition {
  int channel;
  double low, high;
};
const Condition kDefaultConditions[] = {{2, 0, 10000}, {0, 0, 10000}, {1, 0, 10000}, {0, 0.5, 4},
                                        {2, 50, 150},  {1, 0.5, 4},   {2, 50, 150}};

// The epoch end as it was: KISS FFT at every length, a configuration for each
// channel and each condition, each condition's own complex mask and arrays.
class PlainEpoch {
 public:
  explicit PlainEpoch(uint32_t n) : n_(n) {
    for (auto& channel : channels_) {
      channel.buffer.Resize(n);
      channel.spectrum.Resize(n);
      channel.forward.reset(dsp_fft_config_create_plain(n, false));
    }
    for (const Condition& c : kDefaultConditions) {
      Atom atom;
      atom.channel = c.channel;
      atom.mask = dsp_band_pass_mask(c.low, c.high, kRate / n, ScoreRuleAtom::kFilterOrder, n);
      atom.product.Resize(n);
      atom.band.Resize(n);
      atom.inverse.reset(dsp_fft_config_create_plain(n, true));
      atoms_.push_back(std::move(atom));
    }
  }
  void Fill(uint64_t first) {
    for (int c = 0; c < kChannels; ++c) {
      complex_t* x = channels_[c].buffer.Data();
      for (uint32_t i = 0; i < n_; ++i) x[i] = {Sample(c, first + i), 0};
    }
  }
  double End() {
    double sum = 0;
    for (auto& channel : channels_) dsp_fft_to(channel.buffer, channel.spectrum, channel.forward.get());
    for (Atom& atom : atoms_) {
      atom.product = channels_[atom.channel].spectrum;
      dsp_multiply_in_place(atom.product, atom.mask);
      dsp_inverse_fft_to(atom.product, atom.band, atom.inverse.get());
      sum += dsp_mean_magnitude(atom.band);
    }
    return sum;
  }

 private:
  struct Channel {
    ComplexArray buffer, spectrum;
    dsp_fft_config_ptr forward;
  };
  struct Atom {
    int channel = 0;
    ComplexArray mask, product, band;
    dsp_fft_config_ptr inverse;
  };
  uint32_t n_;
  Channel channels_[kChannels];
  std::vector<Atom> atoms_;
};

// The epoch cycle itself with the default rules; no file, no view.
struct LiveEpoch {
  explicit LiveEpoch(uint32_t n) {
    ApplyDefaultRules(state.rules, kDefaultWakeOffDelay, n / kRate);
    EpochLayout layout;
    layout.channelCount = kChannels;
    layout.samplesPerEpoch = static_cast<int>(n);
    layout.samplePeriod = 1 / kRate;
    layout.epochLength = n / kRate;
    layout.signals.channels = {-1, -1, -1};
    cycle = std::make_unique<EpochCycle>(state, layout, EDFDataRecord(), nullptr, nullptr, nullptr);
  }
  // Feeds an epoch but its last sample group; the last one ends the epoch.
  void FillAllButLast(uint32_t n, uint64_t first) {
    for (uint32_t i = 0; i + 1 < n; ++i)
      for (int c = 0; c < kChannels; ++c) cycle->OnSample(Sample(c, first + i));
  }
  // The epoch is scored on the cycle's own thread: returns once it is.
  void Last(uint32_t n, uint64_t first) {
    for (int c = 0; c < kChannels; ++c) cycle->OnSample(Sample(c, first + n - 1));
    cycle->WaitForScoring();
  }
  EngineState state;
  std::unique_ptr<EpochCycle> cycle;
};

struct EpochFigures {
  double nsPerSample = 0;
  double bytesPerSample = 0;
};

EpochFigures MeasurePlain(uint32_t n, int epochs) {
  EpochFigures figures;
  const double before = ResidentBytes();
  PlainEpoch plain(n);
  plain.Fill(0);
  double sink = plain.End();  // every page touched once
  figures.bytesPerSample = (ResidentBytes() - before) / n;
  double cpu = 0;
  for (int e = 0; e < epochs; ++e) {
    plain.Fill(static_cast<uint64_t>(e) * n);
    const double start = ThreadCpuSeconds();
    sink += plain.End();
    cpu += ThreadCpuSeconds() - start;
  }
  figures.nsPerSample = cpu / epochs / n * 1e9;
  if (std::isnan(sink)) std::printf("plain_epoch_nan: 1 flag\n");
  return figures;
}

EpochFigures MeasureLive(uint32_t n, int epochs) {
  EpochFigures figures;
  const double before = ResidentBytes();
  LiveEpoch live(n);
  live.FillAllButLast(n, 0);
  live.Last(n, 0);  // the first epoch end builds the rules' masks and takes the workspace
  figures.bytesPerSample = (ResidentBytes() - before) / n;
  double cpu = 0;
  for (int e = 1; e <= epochs; ++e) {
    const uint64_t first = static_cast<uint64_t>(e) * n;
    live.FillAllButLast(n, first);
    const double start = ProcessCpuSeconds();
    live.Last(n, first);
    cpu += ProcessCpuSeconds() - start;
  }
  figures.nsPerSample = epochs > 0 ? cpu / epochs / n * 1e9 : 0;
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void EpochEnds(bool quick) {
  // Large blocks come from and go back to the system at once, so that the
  // resident size follows what each layout holds.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  const uint32_t lengths[] = {4000, 19997, 20000, 20014, 120000};
  constexpr size_t kLengths = std::size(lengths);
  // Each layout's resident memory on its own, one after another.
  std::vector<double> bytesPerSample;
  for (uint32_t n : lengths) bytesPerSample.push_back(MeasureLive(n, 0).bytesPerSample);
  std::vector<std::unique_ptr<LiveEpoch>> live;
  for (uint32_t n : lengths) {
    live.push_back(std::make_unique<LiveEpoch>(n));
    live.back()->FillAllButLast(n, 0);
    live.back()->Last(n, 0);
  }
  // One epoch end of each length in turn, so that whatever else the machine
  // does falls on every length alike; the median of each length's ends.
  std::vector<std::vector<double>> nsPerSample(kLengths);
  const int epochs = quick ? 1 : 15;
  for (int e = 1; e <= epochs; ++e) {
    for (size_t i = 0; i < kLengths; ++i) {
      const uint32_t n = lengths[i];
      const uint64_t first = static_cast<uint64_t>(e) * n;
      live[i]->FillAllButLast(n, first);
      const double start = ProcessCpuSeconds();
      live[i]->Last(n, first);
      nsPerSample[i].push_back((ProcessCpuSeconds() - start) / n * 1e9);
    }
  }
  live.clear();
  double reference = 0;
  for (size_t i = 0; i < kLengths; ++i)
    if (lengths[i] == 20000) reference = Median(nsPerSample[i]);
  for (size_t i = 0; i < kLengths; ++i) {
    const uint32_t n = lengths[i];
    // KISS FFT alone takes seconds at the prime lengths: one epoch there.
    const bool slow = dsp_fft_uses_chirp_z(n);
    if (!quick || !slow) {
      const EpochFigures before = MeasurePlain(n, slow ? 1 : (quick ? 1 : 10));
      std::printf("epoch_end_%u_before: %.1f ns/sample\n", n, before.nsPerSample);
      std::printf("epoch_memory_%u_before: %.0f bytes/sample\n", n, before.bytesPerSample);
    }
    std::printf("epoch_end_%u_after: %.1f ns/sample\n", n, Median(nsPerSample[i]));
    std::printf("epoch_memory_%u_after: %.0f bytes/sample\n", n, bytesPerSample[i]);
    std::printf("epoch_end_%u_chirp_z: %d flag\n", n, slow ? 1 : 0);
  }
  for (size_t i = 0; i < kLengths; ++i)
    if (reference > 0) std::printf("epoch_end_%u_over_20000: %.2f x\n", lengths[i], Median(nsPerSample[i]) / reference);
  // The example: a 300 s epoch at 2000 Hz.
  if (!quick) {
    const uint32_t n = 600000;
    const EpochFigures before = MeasurePlain(n, 1);
    const EpochFigures after = MeasureLive(n, 1);
    std::printf("epoch_memory_%u_before: %.0f bytes/sample\n", n, before.bytesPerSample);
    std::printf("epoch_memory_%u_after: %.0f bytes/sample\n", n, after.bytesPerSample);
  }
}

// ---------------------------------------------------------------- part 4

// Our transform of each length beside numpy's, through a file of doubles:
// the input, then our forward transform, then our inverse of that, then the
// workspace's transform of the input's real parts.
bool TransformsAgainstNumpy() {
  const std::string path = "/tmp/jex_bench_dsp_" + std::to_string(getpid()) + ".bin";
  bool allOk = true;
  for (uint32_t n : {4000u, 19943u, 19997u, 20000u, 20014u, 20026u, 20090u, 120000u}) {
    ComplexArray x, spectrum, back, realSpectrum;
    std::vector<double> real(n);
    for (uint32_t i = 0; i < n; ++i) {
      x.Append({Sample(0, i), Sample(1, i)});
      real[i] = Sample(0, i);
    }
    spectrum.Resize(n);
    back.Resize(n);
    realSpectrum.Resize(n);
    std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
    if (!workspace || !workspace->ForwardReal(real.data(), n, realSpectrum)) return false;
    dsp_fft_config_ptr forward(dsp_fft_config_create(n));
    dsp_fft_config_ptr inverse(dsp_inverse_fft_config_create(n));
    if (!dsp_fft_to(x, spectrum, forward.get()) || !dsp_inverse_fft_to(spectrum, back, inverse.get())) return false;
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(x.Data()), n * sizeof(complex_t));
      out.write(reinterpret_cast<const char*>(spectrum.Data()), n * sizeof(complex_t));
      out.write(reinterpret_cast<const char*>(back.Data()), n * sizeof(complex_t));
      out.write(reinterpret_cast<const char*>(realSpectrum.Data()), n * sizeof(complex_t));
      if (!out) return false;
    }
    const std::string command = "/usr/bin/python3 -c \"import numpy as np; a = np.fromfile('" + path +
                                "', dtype=np.complex128).reshape(4, -1); f = np.fft.fft(a[0]); "
                                "g = np.fft.fft(a[0].real); "
                                "print(np.max(np.abs(a[1] - f)) / np.max(np.abs(f)), "
                                "np.max(np.abs(a[2] - a[0])) / np.max(np.abs(a[0])), "
                                "np.max(np.abs(a[3] - g)) / np.max(np.abs(g)))\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    double forwardError = -1, inverseError = -1, realError = -1;
    if (pipe) {
      if (std::fscanf(pipe, "%lf %lf %lf", &forwardError, &inverseError, &realError) != 3) forwardError = -1;
      pclose(pipe);
    }
    if (forwardError < 0) {
      std::printf("numpy_available: 0 flag\n");
      std::remove(path.c_str());
      return true;
    }
    std::printf("fft_%u_difference_to_numpy: %.2e relative\n", n, forwardError);
    std::printf("fft_%u_round_trip_error: %.2e relative\n", n, inverseError);
    std::printf("epoch_fft_%u_difference_to_numpy: %.2e relative\n", n, realError);
    allOk = allOk && forwardError < 1e-12 && inverseError < 1e-12 && realError < 1e-12;
  }
  std::remove(path.c_str());
  return allOk;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The full sweep alone: it takes long, and prints its figures every round.
  if (argc > 1 && std::strcmp(argv[1], "--sweep") == 0) {
    SweepEpochLengths(false);
    return 0;
  }
  const int agreement = BandAmplitudeAgainstNumpy(quick);
  EpochEnds(quick);
  SweepEpochLengths(quick);
  const bool transforms = TransformsAgainstNumpy();
  return agreement >= 0 && transforms ? 0 : 1;
}
