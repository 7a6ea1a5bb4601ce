// One length's transform and work array, shared by every channel and every
// rule condition that use that length, and band masks shared by every
// condition with the same band: memory grows with the epoch length once, not
// once per channel and condition. Both live while someone holds them. The
// first few masks of a length keep their gains; the others work them out
// each time they are applied, into one array the workspace keeps, so that
// many bands cost time rather than n doubles each.
//
// The workspace serves epochs of real samples. Where a length with a prime
// factor above 5 is cheaper so, it uses the real-sample forms
// (dsp_real_chirp_z) rather than KISS FFT at n points; there the input must
// be real and the spectrum must mirror itself, as the spectrum of real
// samples does.
// At such a length that is odd and not prime, the workspace has a complex
// transform instead, and two transforms asked for at once (two channels, two
// bands) share it: the spectra of real samples, and the band signals of
// mirrored spectra, are real, so one goes in as the real and the other as
// the imaginary part. That costs about two thirds of the two apart.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/dsp/ButterworthMasks.h"
#include "core/dsp/ComplexArray.h"
#include "core/dsp/Fft.h"
#include "core/dsp/RealChirpZ.h"
#include "core/util/PlainMutex.h"

class FftWorkspace {
 public:
  // The workspace of n points, made when none is in use; null for 0 points
  // or when memory is short.
  static std::shared_ptr<FftWorkspace> ForLength(uint32_t n);
  // Whether the workspace of n points takes the real-sample forms, and
  // whether it shares one transform between two.
  static bool TakesRealSampleForms(uint32_t n);
  static bool PairsTransforms(uint32_t n);

  // One of: a forward configuration (KISS FFT at n points), the real-sample
  // chirp-z, or a forward configuration that pairs transforms.
  FftWorkspace(uint32_t n, dsp_fft_config_ptr forward, std::unique_ptr<dsp_real_chirp_z> real,
               dsp_fft_config_ptr pair = nullptr);
  FftWorkspace(const FftWorkspace&) = delete;
  FftWorkspace& operator=(const FftWorkspace&) = delete;

  uint32_t GetPoints() const { return points_; }

  // Forward transform of input's first n elements into output (see
  // dsp_fft_to); takes the workspace's lock. At a chirp-z length false, and
  // output untouched, when an imaginary part is not 0.
  bool Forward(ComplexArray& input, ComplexArray& output);
  // The forward transform of count real samples (missing ones taken as 0)
  // into output's first n, the same as Forward gives for them as complex
  // values with imaginary parts 0. False when output is too short.
  bool ForwardReal(const double* samples, uint32_t count, ComplexArray& output);
  // Two such transforms at once, each as ForwardReal gives it (to rounding);
  // shared where the length pairs transforms and both hold finite values
  // of which neither is all 0. False, and both outputs untouched, when
  // either is too short or the two are one array.
  bool ForwardReal(const double* first, uint32_t firstCount, ComplexArray& firstOutput, const double* second,
                   uint32_t secondCount, ComplexArray& secondOutput);

  // The mean modulus of the inverse transform of spectrum x mask (the band
  // amplitude of a rule condition), computed as the inverse transform would
  // give it, through the forward one of the conjugates (whose moduli are the
  // same). NaN when the spectrum or the mask is not n long, and at a chirp-z
  // length when the spectrum or the mask does not mirror itself (to rounding:
  // the spectrum of real samples). Takes the lock.
  double BandAmplitude(ComplexArray& spectrum, const std::vector<double>& mask);
  double BandAmplitude(ComplexArray& spectrum, const BandPassMask& mask);
  // Two band amplitudes at once, each as BandAmplitude gives it (to
  // rounding), shared as ForwardReal shares two transforms.
  std::pair<double, double> BandAmplitudes(ComplexArray& firstSpectrum, const BandPassMask& firstMask,
                                           ComplexArray& secondSpectrum, const BandPassMask& secondMask);

 private:
  bool ForwardRealLocked(const double* samples, uint32_t count, ComplexArray& output) JEX_REQUIRES(mutex_);
  double BandAmplitudeLocked(ComplexArray& spectrum, const double* gains) JEX_REQUIRES(mutex_);
  // The forward transform of work_ through the pairing configuration,
  // parted into the first's spectrum and (unless null) the second's, whose
  // samples were scaled by 2^scale.
  bool SeparatePair(complex_t* first, complex_t* second, int scale) JEX_REQUIRES(mutex_);
  // The two amplitudes through the pairing configuration (the first alone
  // when second is null); false when the two should not share it.
  bool PairedAmplitudes(const complex_t* first, const double* firstGains, const complex_t* second,
                        const double* secondGains, std::pair<double, double>& amplitudes) JEX_REQUIRES(mutex_);

  const uint32_t points_;
  PlainMutex mutex_;  // guards the configuration's scratch, the chirp-z's arrays and the work array
  const dsp_fft_config_ptr forward_ JEX_PT_GUARDED_BY(mutex_);
  const std::unique_ptr<dsp_real_chirp_z> real_ JEX_PT_GUARDED_BY(mutex_);
  // Odd lengths that are not prime on the real-sample forms: the complex
  // transform that takes two real ones at once.
  const dsp_fft_config_ptr pair_ JEX_PT_GUARDED_BY(mutex_);
  // KISS FFT path: the band's product, the real samples as complex ones;
  // pairing path: the two (or one) as one complex array.
  ComplexArray work_ JEX_GUARDED_BY(mutex_);
  // The gains of masks that do not keep their own (two for a pair).
  std::vector<double> gains_ JEX_GUARDED_BY(mutex_);
  std::vector<double> secondGains_ JEX_GUARDED_BY(mutex_);
};

// Masks a length keeps the gains of; further ones work them out as applied.
inline constexpr int kStoredMasksPerLength = 4;

// The band-pass mask of dsp_band_pass_mask as real gains, shared by every
// caller asking for the same band, resolution, order and length while one
// holds it; it keeps its gains while fewer than kStoredMasksPerLength masks
// of that length do. Null when n is 0.
std::shared_ptr<const BandPassMask> dsp_shared_band_pass_mask(double low, double high, double df, uint16_t order,
                                                              uint32_t n);
