/*
 * Builds Butterworth gain curves over FFT bins. Each bin index becomes a signed frequency through
 * dsp_bin_frequency, and Mask writes the gain into the real part. The band-pass mask multiplies a
 * high pass at `low` by a low pass at `high` and divides by the largest product. BandPassMask uses
 * the same per-bin products and divisor, and either keeps them or recomputes them into the
 * caller's scratch on each Gains call.
 */
#include "core/dsp/ButterworthMasks.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "core/dsp/ComplexOps.h"

namespace {

// A non-positive cut-off passes every bin, and 0 Hz is answered before the division by |f|. At |f|
// = cutoff the gain is 1/sqrt(2) for any order.
double HighPassGain(double f, double cutoff, int power) {
  if (cutoff <= 0) return 1.0;
  if (f == 0) return 0.0;  // no direct current through a high pass
  return 1.0 / std::sqrt(1.0 + std::pow(cutoff / std::fabs(f), power));
}

double LowPassGain(double f, double cutoff, int power) {
  // Without a usable cut-off the ratio |f| / cutoff is never formed, and only the 0 Hz bin passes.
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
  // With n = 8, bins 0..3 map to 0..3 and bins 4..7 map to -4..-1, so the bin at n/2 counts as
  // negative. With n = 5, bins 3 and 4 map to -2 and -1.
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
  // dsp_max_real gives -DBL_MAX when n = 0, so an empty mask, an all-zero mask or one with an
  // infinite peak is returned unscaled.
  const double largest = dsp_max_real(highPass).re;
  if (largest > 0 && std::isfinite(largest)) {
    complex_t* m = highPass.Data();
    for (uint32_t k = 0; k < n; ++k) m[k].re /= largest;
  }
  return highPass;
}

BandPassMask::BandPassMask(double low, double high, double df, uint16_t order, uint32_t n, bool stored)
    : low_(low), high_(high), df_(df), power_(2 * order), n_(n) {
  // The largest product as dsp_max_real finds it (NaN never wins).
  double largest = -DBL_MAX;
  // If the vector cannot be allocated, gains_ stays empty and Gains recomputes the products on
  // every call.
  if (stored) {
    try {
      gains_.resize(n);
    } catch (const std::bad_alloc&) {
      gains_.clear();
    }
  }
  for (uint32_t k = 0; k < n; ++k) {
    const double product = Product(k);
    if (!gains_.empty()) gains_[k] = product;
    if (product > largest) largest = product;
  }
  // Otherwise largest_ stays 0, which tells Gains to hand back the raw products.
  if (largest > 0 && std::isfinite(largest)) {
    largest_ = largest;
    for (double& gain : gains_) gain /= largest;
  }
}

double BandPassMask::Product(uint32_t k) const {
  const double f = dsp_bin_frequency(k, n_, df_);
  return HighPassGain(f, low_, power_) * LowPassGain(f, high_, power_);
}

const double* BandPassMask::Gains(std::vector<double>& scratch) const {
  if (!gains_.empty()) return gains_.data();
  scratch.resize(n_);
  const bool scaled = largest_ > 0;
  for (uint32_t k = 0; k < n_; ++k) {
    const double product = Product(k);
    scratch[k] = scaled ? product / largest_ : product;
  }
  return scratch.data();
}
