// Spectra of generated signals for the scoring tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/dsp/Fft.h"

namespace scoring_test {

// The spectrum of amplitude x sin(2 pi f t) sampled at `rate` Hz for `seconds` s.
inline ComplexArray SineSpectrum(double amplitude, double hz, double rate, double seconds) {
  const auto n = static_cast<uint32_t>(std::lround(rate * seconds));
  std::vector<double> samples(n);
  for (uint32_t i = 0; i < n; ++i)
    samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
  ComplexArray signal;
  signal.LoadDoubles(samples.data(), n);
  dsp_fft_config_ptr config(dsp_fft_config_create(n));
  return dsp_fft(signal, config.get());
}

// The mean absolute value of a sine of that amplitude.
inline double MeanAbsSine(double amplitude) { return 2.0 * amplitude / std::numbers::pi; }

// The mean absolute value of the samples SineSpectrum transforms.
inline double MeanAbsSamples(double amplitude, double hz, double rate, double seconds) {
  const auto n = static_cast<uint32_t>(std::lround(rate * seconds));
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i)
    sum += std::fabs(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return sum / n;
}

}  // namespace scoring_test
