// One epoch's band amplitude for three channels of 10 s at 2000 Hz: forward
// FFT, band mask, inverse FFT and mean modulus, with the configurations made
// once and the buffers reused, as the epoch cycle does it. The same
// computation runs in numpy (Debian's /usr/bin/python3) for comparison.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/dsp/Dsp.h"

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
  const std::string command =
      std::string("/usr/bin/python3 ") + JEX_BENCH_DSP_DIR + "/epoch_band_amplitude.py " + std::to_string(reps) + " 2>/dev/null";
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

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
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
  const double ours = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / reps;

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
  return worst < 1e-9 ? 0 : 1;
}
