// Butterworth magnitude curves laid over an FFT's bins, used to weight a
// spectrum before measuring a band's amplitude. Bin k lies at k x df below
// (n + 1) / 2 and at (k - n) x df from there on (the usual FFT order).
#pragma once

#include <cstdint>
#include <vector>

#include "core/dsp/ComplexArray.h"

// The frequency of bin k of an n-point transform with bins df apart.
double dsp_bin_frequency(uint32_t k, uint32_t n, double df);

// High pass 1 / sqrt(1 + (fc / f)^(2 order)): 0 at 0 Hz for a cut-off above
// 0 (a cut-off of 0 or below passes everything).
ComplexArray dsp_high_pass_mask(uint16_t order, uint32_t n, double cutoff, double df);
// Low pass 1 / sqrt(1 + (f / fc)^(2 order)) (a cut-off of 0 or below passes only 0 Hz).
ComplexArray dsp_low_pass_mask(uint16_t order, uint32_t n, double cutoff, double df);
// High pass at `low` times low pass at `high`, scaled so that the largest gain
// is 1 (left as it is when every gain is 0).
ComplexArray dsp_band_pass_mask(double low, double high, double df, uint16_t order, uint32_t n);

// The gains of dsp_band_pass_mask (its real parts, exactly) for one band,
// resolution, order and length, either kept in memory or worked out again
// each time they are asked for, which takes no memory of their own (a
// length with many bands would otherwise hold n doubles for each).
class BandPassMask {
 public:
  // `stored`: the gains are kept (n doubles; worked out when memory is short).
  BandPassMask(double low, double high, double df, uint16_t order, uint32_t n, bool stored);

  uint32_t GetPoints() const { return n_; }
  bool IsStored() const { return !gains_.empty(); }
  // The n gains: the kept ones, or worked out into `scratch` (made n long).
  const double* Gains(std::vector<double>& scratch) const;

 private:
  // High pass times low pass at bin k, before the scaling.
  double Product(uint32_t k) const;

  double low_, high_, df_;
  int power_;
  uint32_t n_;
  double largest_ = 0.0;  // the gains are divided by it when it is above 0 and finite
  std::vector<double> gains_;
};
