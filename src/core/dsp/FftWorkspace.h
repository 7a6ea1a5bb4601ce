// One length's transform and work array, shared by every channel and every
// rule condition that use that length, and band masks shared by every
// condition with the same band: memory grows with the epoch length once, not
// once per channel and condition. Both live while someone holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/dsp/Fft.h"
#include "core/util/PlainMutex.h"

class FftWorkspace {
 public:
  // The workspace of n points, made when none is in use; null for 0 points
  // or when memory is short.
  static std::shared_ptr<FftWorkspace> ForLength(uint32_t n);

  explicit FftWorkspace(uint32_t n, dsp_fft_config_ptr forward);
  FftWorkspace(const FftWorkspace&) = delete;
  FftWorkspace& operator=(const FftWorkspace&) = delete;

  uint32_t GetPoints() const { return points_; }

  // Forward transform of input's first n elements into output (see
  // dsp_fft_to); takes the workspace's lock.
  bool Forward(ComplexArray& input, ComplexArray& output);

  // The mean modulus of the inverse transform of spectrum x mask (the band
  // amplitude of a rule condition), computed as the inverse transform would
  // give it, through the forward one of the conjugates (whose moduli are the
  // same). NaN when the spectrum or the mask is not n long. Takes the lock.
  double BandAmplitude(ComplexArray& spectrum, const std::vector<double>& mask);

 private:
  const uint32_t points_;
  PlainMutex mutex_;  // guards the configuration's scratch and the work array
  const dsp_fft_config_ptr forward_ JEX_PT_GUARDED_BY(mutex_);
  ComplexArray work_ JEX_GUARDED_BY(mutex_);
};

// The band-pass mask of dsp_band_pass_mask as real gains, shared by every
// caller asking for the same band, resolution, order and length while one
// holds it. Null when n is 0.
std::shared_ptr<const std::vector<double>> dsp_shared_band_pass_mask(double low, double high, double df,
                                                                     uint16_t order, uint32_t n);
