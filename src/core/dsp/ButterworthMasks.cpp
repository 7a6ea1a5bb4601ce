#include "core/dsp/ButterworthMasks.h"

#include <cmath>

#include "core/dsp/ComplexOps.h"

namespace {

double HighPassGain(double f, double cutoff, int power) {
  if (cutoff <= 0) return 1.0;
  if (f == 0) return 0.0;  // no direct current through a high pass
  return 1.0 / std::sqrt(1.0 + std::pow(cutoff / std::fabs(f), power));
}

double LowPassGain(double f, double cutoff, int power) {
  if (cutoff <= 0) return f == 0 ? 1.0 : 0.0;
  return 1.0 / std::sqrt(1.0 + std::pow(std::fabs(f) / cutoff, power));
}

template <typename Gain>
ComplexArray Mask(uint32_t n, double df, Gain gain) {
  ComplexArray mask;
  mask.Resize(n);
  complex_t* m = mask.Data();
  for (uint32_t k = 0; k < n; ++k) m[k] = {gain(dsp_bin_frequency(k, n, df)), 0.0};
  return mask;
}

}  // namespace

double dsp_bin_frequency(uint32_t k, uint32_t n, double df) {
  const double index = k < (n + 1) / 2 ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n);
  return index * df;
}

ComplexArray dsp_high_pass_mask(uint16_t order, uint32_t n, double cutoff, double df) {
  const int power = 2 * order;
  return Mask(n, df, [&](double f) { return HighPassGain(f, cutoff, power); });
}

ComplexArray dsp_low_pass_mask(uint16_t order, uint32_t n, double cutoff, double df) {
  const int power = 2 * order;
  return Mask(n, df, [&](double f) { return LowPassGain(f, cutoff, power); });
}

ComplexArray dsp_band_pass_mask(double low, double high, double df, uint16_t order, uint32_t n) {
  ComplexArray highPass = dsp_high_pass_mask(order, n, low, df);
  ComplexArray lowPass = dsp_low_pass_mask(order, n, high, df);
  dsp_multiply_in_place(highPass, lowPass);
  const double largest = dsp_max_real(highPass).re;
  if (largest > 0 && std::isfinite(largest)) {
    complex_t* m = highPass.Data();
    for (uint32_t k = 0; k < n; ++k) m[k].re /= largest;
  }
  return highPass;
}
