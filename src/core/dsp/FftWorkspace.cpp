#include "core/dsp/FftWorkspace.h"

#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <tuple>

#include "core/dsp/ButterworthMasks.h"
#include "core/dsp/ComplexOps.h"
#include "core/dsp/RealPrimeTransform.h"

namespace {

// What is in use, by length; expired entries are dropped at each look-up.
PlainMutex g_workspacesLock;
std::map<uint32_t, std::weak_ptr<FftWorkspace>> g_workspaces JEX_GUARDED_BY(g_workspacesLock);

using MaskKey = std::tuple<double, double, double, uint16_t, uint32_t>;
PlainMutex g_masksLock;
std::map<MaskKey, std::weak_ptr<const BandPassMask>> g_masks JEX_GUARDED_BY(g_masksLock);

template <typename Map>
void DropExpired(Map& map) {
  for (auto it = map.begin(); it != map.end();) it = it->second.expired() ? map.erase(it) : std::next(it);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// True when s[n - k] = conj(s[k]) and g[n - k] = g[k] to rounding (a
// billionth of the largest value): the real-sample path would otherwise
// give a wrong amplitude without a sign of it.
bool Mirrors(const complex_t* s, const double* g, uint32_t n) {
  // Plain comparisons rather than std::fmax, which is a library call here;
  // like fmax they let a NaN pass, and the amplitude then comes out NaN.
  auto grow = [](double& to, double value) { to = to < value ? value : to; };
  double largest = 0, largestGain = 0, off = 0, offGain = 0;
  for (uint32_t k = 1; k <= n - k; ++k) {
    const complex_t a = s[k], b = s[n - k];
    grow(largest, std::fabs(a.re));
    grow(largest, std::fabs(a.im));
    grow(largest, std::fabs(b.re));
    grow(largest, std::fabs(b.im));
    grow(off, std::fabs(a.re - b.re));
    grow(off, std::fabs(a.im + b.im));
    grow(largestGain, std::fabs(g[k]));
    grow(largestGain, std::fabs(g[n - k]));
    grow(offGain, std::fabs(g[k] - g[n - k]));
  }
  return off <= 1e-9 * largest && offGain <= 1e-9 * largestGain;
}

// The largest modulus of a part among values fed to a paired transform, and
// whether all of them are finite.
struct Extent {
  double largest = 0;
  bool finite = true;
  void Grow(double value) {
    const double size = std::fabs(value);
    largest = largest < size ? size : largest;
    finite = finite && size <= std::numeric_limits<double>::max();
  }
};

// The power of two that brings the second's largest value near the first's,
// so that either keeps its own precision in the shared transform (a power of
// two scales without rounding). None when the two should go apart: a value
// that is not finite would spoil the other's result, all zeros give exact
// zeros alone, and sizes far out of the ordinary could overflow the sums.
std::optional<int> PairScale(const Extent& first, const Extent& second) {
  const auto ordinary = [](const Extent& e) { return e.finite && e.largest >= 1e-150 && e.largest <= 1e150; };
  if (!ordinary(first) || !ordinary(second)) return std::nullopt;
  return std::ilogb(first.largest) - std::ilogb(second.largest);
}

bool HasFactorAbove5(uint32_t n) {
  for (uint32_t p : {2u, 3u, 5u})
    while (n % p == 0) n /= p;
  return n > 1;
}

// The modelled time of one transform of n real samples by the real-sample
// forms (see dsp_fft_nanos). Even n: a complex transform of n/2 points and a
// pass that separates the halves. An odd prime: Rader's convolution. Other
// odd n: the epoch's transforms come two at a time, through one complex
// transform of n points and a separating pass.
double RealSampleNanos(uint32_t n) {
  const auto points = static_cast<double>(n);
  if (n % 2 == 0) return dsp_fft_nanos(n / 2) + 4 * points;
  if (dsp_real_prime_transform::IsOddPrime(n)) {
    const uint64_t m = dsp_smooth_length(n - 2);
    return 2 * dsp_fft_direct_nanos(m) + 8 * static_cast<double>(m);
  }
  return dsp_fft_nanos(n) / 2 + 3 * points;
}

}  // namespace

// Products of 2, 3 and 5 stay with KISS FFT at n points, the fast lengths
// every other one is measured against.
bool FftWorkspace::TakesRealSampleForms(uint32_t n) {
  return n >= 64 && HasFactorAbove5(n) && RealSampleNanos(n) < dsp_fft_direct_nanos(n) + 2.0 * n;
}

bool FftWorkspace::PairsTransforms(uint32_t n) {
  return n % 2 && !dsp_real_prime_transform::IsOddPrime(n) && TakesRealSampleForms(n);
}

std::shared_ptr<FftWorkspace> FftWorkspace::ForLength(uint32_t n) {
  if (n == 0) return nullptr;
  PlainLock lock(g_workspacesLock);
  DropExpired(g_workspaces);
  if (auto found = g_workspaces.find(n); found != g_workspaces.end()) {
    if (auto workspace = found->second.lock()) return workspace;
  }
  dsp_fft_config_ptr forward, pair;
  std::unique_ptr<dsp_real_chirp_z> real;
  std::shared_ptr<FftWorkspace> workspace;
  try {
    if (PairsTransforms(n)) {
      // Odd lengths that are not prime: one complex transform serves two real
      // ones, or one alone. The real-sample form beside it would be quicker
      // alone but would double the memory.
      pair.reset(dsp_fft_config_create(n));
      if (!pair) return nullptr;
    } else if (TakesRealSampleForms(n)) {
      // Even lengths and primes have real-sample forms cheaper than a pair's.
      real = std::make_unique<dsp_real_chirp_z>(n);
      if (!real->IsReady()) return nullptr;
    } else {
      forward.reset(dsp_fft_config_create(n));
      if (!forward) return nullptr;
    }
    workspace = std::make_shared<FftWorkspace>(n, std::move(forward), std::move(real), std::move(pair));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  {
    PlainLock workLock(workspace->mutex_);
    if ((workspace->forward_ || workspace->pair_) && workspace->work_.GetCount() != n) return nullptr;
  }
  g_workspaces[n] = workspace;
  return workspace;
}

FftWorkspace::FftWorkspace(uint32_t n, dsp_fft_config_ptr forward, std::unique_ptr<dsp_real_chirp_z> real,
                           dsp_fft_config_ptr pair)
    : points_(n), forward_(std::move(forward)), real_(std::move(real)), pair_(std::move(pair)) {
  if (forward_ || pair_) work_.Resize(n);
}

bool FftWorkspace::Forward(ComplexArray& input, ComplexArray& output) {
  PlainLock lock(mutex_);
  if (forward_) return dsp_fft_to(input, output, forward_.get());
  const uint32_t n = points_;
  if (output.GetCount() < n) return false;
  const uint32_t available = input.GetCount() < n ? input.GetCount() : n;
  const complex_t* in = input.Data();
  for (uint32_t i = 0; i < available; ++i)
    if (in[i].im != 0.0) return false;
  if (real_) {
    real_->Forward(in, available, output.Data());
    return true;
  }
  complex_t* z = work_.Data();
  for (uint32_t i = 0; i < n; ++i) z[i] = {i < available ? in[i].re : 0.0, 0.0};
  return SeparatePair(output.Data(), nullptr, 0);
}

bool FftWorkspace::ForwardReal(const double* samples, uint32_t count, ComplexArray& output) {
  PlainLock lock(mutex_);
  return ForwardRealLocked(samples, count, output);
}

bool FftWorkspace::ForwardRealLocked(const double* samples, uint32_t count, ComplexArray& output) {
  const uint32_t n = points_;
  if (output.GetCount() < n || (count && !samples)) return false;
  const uint32_t available = count < n ? count : n;
  if (real_) {
    real_->Forward(samples, available, output.Data());
    return true;
  }
  if (pair_) {
    complex_t* z = work_.Data();
    for (uint32_t i = 0; i < n; ++i) z[i] = {i < available ? samples[i] : 0.0, 0.0};
    return SeparatePair(output.Data(), nullptr, 0);
  }
  complex_t* w = work_.Data();
  for (uint32_t i = 0; i < available; ++i) w[i] = {samples[i], 0.0};
  for (uint32_t i = available; i < n; ++i) w[i] = {0.0, 0.0};
  return dsp_fft_to(work_, output, forward_.get());
}

// z = a + i 2^s b goes through one complex transform Z; with R[k] = Z[n - k],
// A = (Z + conj R) / 2 and B = (Z - conj R) / 2i, each mirrored exactly.
bool FftWorkspace::ForwardReal(const double* first, uint32_t firstCount, ComplexArray& firstOutput,
                               const double* second, uint32_t secondCount, ComplexArray& secondOutput) {
  const uint32_t n = points_;
  if (firstOutput.GetCount() < n || secondOutput.GetCount() < n || &firstOutput == &secondOutput) return false;
  if ((firstCount && !first) || (secondCount && !second)) return false;
  const uint32_t a = firstCount < n ? firstCount : n, b = secondCount < n ? secondCount : n;
  PlainLock lock(mutex_);
  std::optional<int> scale;
  if (pair_) {
    Extent firstExtent, secondExtent;
    for (uint32_t i = 0; i < a; ++i) firstExtent.Grow(first[i]);
    for (uint32_t i = 0; i < b; ++i) secondExtent.Grow(second[i]);
    scale = PairScale(firstExtent, secondExtent);
  }
  if (!scale) return ForwardRealLocked(first, a, firstOutput) && ForwardRealLocked(second, b, secondOutput);
  const double up = std::ldexp(1.0, *scale);
  complex_t* z = work_.Data();
  for (uint32_t i = 0; i < n; ++i) z[i] = {i < a ? first[i] : 0.0, i < b ? second[i] * up : 0.0};
  return SeparatePair(firstOutput.Data(), secondOutput.Data(), *scale);
}

bool FftWorkspace::SeparatePair(complex_t* first, complex_t* second, int scale) {
  const uint32_t n = points_;
  if (!dsp_fft_to(work_, work_, pair_.get())) return false;
  const complex_t* z = work_.Data();
  const double halfDown = std::ldexp(0.5, -scale);
  for (uint32_t k = 0; k < n; ++k) {
    const complex_t at = z[k], mirrored = z[k ? n - k : 0];
    first[k] = {0.5 * (at.re + mirrored.re), 0.5 * (at.im - mirrored.im)};
    if (second) second[k] = {halfDown * (at.im + mirrored.im), halfDown * (mirrored.re - at.re)};
  }
  return true;
}

double FftWorkspace::BandAmplitude(ComplexArray& spectrum, const std::vector<double>& mask) {
  if (mask.size() != points_) return kNaN;
  PlainLock lock(mutex_);
  return BandAmplitudeLocked(spectrum, mask.data());
}

double FftWorkspace::BandAmplitude(ComplexArray& spectrum, const BandPassMask& mask) {
  if (mask.GetPoints() != points_) return kNaN;
  PlainLock lock(mutex_);
  return BandAmplitudeLocked(spectrum, mask.Gains(gains_));
}

std::pair<double, double> FftWorkspace::BandAmplitudes(ComplexArray& firstSpectrum, const BandPassMask& firstMask,
                                                       ComplexArray& secondSpectrum, const BandPassMask& secondMask) {
  if (firstMask.GetPoints() != points_ || secondMask.GetPoints() != points_ || !pair_)
    return {BandAmplitude(firstSpectrum, firstMask), BandAmplitude(secondSpectrum, secondMask)};
  PlainLock lock(mutex_);
  const double* firstGains = firstMask.Gains(gains_);
  const double* secondGains = secondMask.Gains(secondGains_);
  const uint32_t n = points_;
  std::pair<double, double> amplitudes;
  if (firstSpectrum.GetCount() == n && secondSpectrum.GetCount() == n &&
      Mirrors(firstSpectrum.Data(), firstGains, n) && Mirrors(secondSpectrum.Data(), secondGains, n) &&
      PairedAmplitudes(firstSpectrum.Data(), firstGains, secondSpectrum.Data(), secondGains, amplitudes))
    return amplitudes;
  return {BandAmplitudeLocked(firstSpectrum, firstGains), BandAmplitudeLocked(secondSpectrum, secondGains)};
}

// With mirrored spectra Y = S g and V = T h (bins 0..n/2 read, the others
// their conjugates), Z = Y + i 2^s V has the real band signals y and v as
// the parts of its inverse transform n z = conj(transform(conj Z)).
bool FftWorkspace::PairedAmplitudes(const complex_t* first, const double* firstGains, const complex_t* second,
                                    const double* secondGains, std::pair<double, double>& amplitudes) {
  const uint32_t n = points_;
  const uint32_t half = n / 2;
  std::optional<int> scale = 0;
  if (second) {
    // Bin 0 of a mirrored spectrum is real: its imaginary part is rounding.
    Extent firstExtent, secondExtent;
    firstExtent.Grow(first[0].re * firstGains[0]);
    secondExtent.Grow(second[0].re * secondGains[0]);
    for (uint32_t k = 1; k <= half; ++k) {
      firstExtent.Grow(first[k].re * firstGains[k]);
      firstExtent.Grow(first[k].im * firstGains[k]);
      secondExtent.Grow(second[k].re * secondGains[k]);
      secondExtent.Grow(second[k].im * secondGains[k]);
    }
    scale = PairScale(firstExtent, secondExtent);
    if (!scale) return false;
  }
  const double up = std::ldexp(1.0, *scale);
  // Nothing beside the first: V = 0.
  const auto part = [&](uint32_t k, double complex_t::*which) {
    return second ? second[k].*which * secondGains[k] * up : 0.0;
  };
  complex_t* z = work_.Data();
  z[0] = {first[0].re * firstGains[0], -part(0, &complex_t::re)};
  for (uint32_t k = 1; k <= half; ++k) {
    const double yr = first[k].re * firstGains[k], yi = first[k].im * firstGains[k];
    const double vr = part(k, &complex_t::re), vi = part(k, &complex_t::im);
    // conj(Z[k]) = conj(Y) - i conj(V); conj(Z[n - k]) = Y - i V.
    z[k] = {yr - vi, -yi - vr};
    z[n - k] = {yr + vi, yi - vr};
  }
  if (!dsp_fft_to(work_, work_, pair_.get())) return false;
  double firstSum = 0, secondSum = 0;
  for (uint32_t j = 0; j < n; ++j) {
    firstSum += std::fabs(z[j].re);
    secondSum += std::fabs(z[j].im);
  }
  amplitudes = {firstSum / n / n, std::ldexp(secondSum, -*scale) / n / n};
  return true;
}

double FftWorkspace::BandAmplitudeLocked(ComplexArray& spectrum, const double* mask) {
  const uint32_t n = points_;
  if (spectrum.GetCount() != n) return kNaN;
  const complex_t* s = spectrum.Data();
  if (real_) return Mirrors(s, mask, n) ? real_->MeanInverseModulus(s, mask) : kNaN;
  if (pair_) {
    std::pair<double, double> amplitudes;
    return Mirrors(s, mask, n) && PairedAmplitudes(s, mask, nullptr, nullptr, amplitudes) ? amplitudes.first : kNaN;
  }
  complex_t* w = work_.Data();
  // The product exactly as a complex one with the gain (gain, 0), conjugated.
  for (uint32_t i = 0; i < n; ++i) {
    const complex_t gain{mask[i], 0.0};
    const complex_t product{s[i].re * gain.re - s[i].im * gain.im, s[i].im * gain.re + s[i].re * gain.im};
    w[i] = {product.re, -product.im};
  }
  if (!dsp_fft_to(work_, work_, forward_.get())) return kNaN;
  const double scale = 1.0 / static_cast<double>(n);
  for (uint32_t i = 0; i < n; ++i) {
    w[i].re *= scale;
    w[i].im *= scale;
  }
  return dsp_mean_magnitude(work_);
}

std::shared_ptr<const BandPassMask> dsp_shared_band_pass_mask(double low, double high, double df, uint16_t order,
                                                              uint32_t n) {
  if (n == 0) return nullptr;
  // NaN has no place in an ordered key: such a mask is the caller's alone.
  if (std::isnan(low) || std::isnan(high) || std::isnan(df))
    return std::make_shared<const BandPassMask>(low, high, df, order, n, false);
  const MaskKey key{low, high, df, order, n};
  PlainLock lock(g_masksLock);
  DropExpired(g_masks);
  int stored = 0;
  for (const auto& [other, mask] : g_masks) {
    if (auto held = mask.lock(); held && std::get<4>(other) == n && held->IsStored()) ++stored;
  }
  if (auto found = g_masks.find(key); found != g_masks.end()) {
    if (auto mask = found->second.lock()) return mask;
  }
  auto mask = std::make_shared<const BandPassMask>(low, high, df, order, n, stored < kStoredMasksPerLength);
  g_masks[key] = mask;
  return mask;
}
