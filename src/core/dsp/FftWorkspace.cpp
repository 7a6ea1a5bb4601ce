#include "core/dsp/FftWorkspace.h"

#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <tuple>

#include "core/dsp/ButterworthMasks.h"
#include "core/dsp/ComplexOps.h"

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
  double largest = 0, largestGain = 0, off = 0, offGain = 0;
  for (uint32_t k = 1; k < n; ++k) {
    const complex_t a = s[k], b = s[n - k];
    largest = std::fmax(largest, std::fmax(std::fabs(a.re), std::fabs(a.im)));
    off = std::fmax(off, std::fmax(std::fabs(a.re - b.re), std::fabs(a.im + b.im)));
    largestGain = std::fmax(largestGain, std::fabs(g[k]));
    offGain = std::fmax(offGain, std::fabs(g[k] - g[n - k]));
  }
  return off <= 1e-9 * largest && offGain <= 1e-9 * largestGain;
}

}  // namespace

std::shared_ptr<FftWorkspace> FftWorkspace::ForLength(uint32_t n) {
  if (n == 0) return nullptr;
  PlainLock lock(g_workspacesLock);
  DropExpired(g_workspaces);
  if (auto found = g_workspaces.find(n); found != g_workspaces.end()) {
    if (auto workspace = found->second.lock()) return workspace;
  }
  dsp_fft_config_ptr forward;
  std::unique_ptr<dsp_real_chirp_z> real;
  std::shared_ptr<FftWorkspace> workspace;
  try {
    if (dsp_fft_uses_chirp_z(n)) {
      real = std::make_unique<dsp_real_chirp_z>(n);
      if (!real->IsReady()) return nullptr;
    } else {
      forward.reset(dsp_fft_config_create(n));
      if (!forward) return nullptr;
    }
    workspace = std::make_shared<FftWorkspace>(n, std::move(forward), std::move(real));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  {
    PlainLock workLock(workspace->mutex_);
    if (workspace->forward_ && workspace->work_.GetCount() != n) return nullptr;
  }
  g_workspaces[n] = workspace;
  return workspace;
}

FftWorkspace::FftWorkspace(uint32_t n, dsp_fft_config_ptr forward, std::unique_ptr<dsp_real_chirp_z> real)
    : points_(n), forward_(std::move(forward)), real_(std::move(real)) {
  if (forward_) work_.Resize(n);
}

bool FftWorkspace::Forward(ComplexArray& input, ComplexArray& output) {
  PlainLock lock(mutex_);
  if (!real_) return dsp_fft_to(input, output, forward_.get());
  const uint32_t n = points_;
  if (output.GetCount() < n) return false;
  const uint32_t available = input.GetCount() < n ? input.GetCount() : n;
  const complex_t* in = input.Data();
  for (uint32_t i = 0; i < available; ++i)
    if (in[i].im != 0.0) return false;
  real_->Forward(in, available, output.Data());
  return true;
}

bool FftWorkspace::ForwardReal(const double* samples, uint32_t count, ComplexArray& output) {
  const uint32_t n = points_;
  if (output.GetCount() < n || (count && !samples)) return false;
  const uint32_t available = count < n ? count : n;
  PlainLock lock(mutex_);
  if (real_) {
    real_->Forward(samples, available, output.Data());
    return true;
  }
  complex_t* w = work_.Data();
  for (uint32_t i = 0; i < available; ++i) w[i] = {samples[i], 0.0};
  for (uint32_t i = available; i < n; ++i) w[i] = {0.0, 0.0};
  return dsp_fft_to(work_, output, forward_.get());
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

double FftWorkspace::BandAmplitudeLocked(ComplexArray& spectrum, const double* mask) {
  const uint32_t n = points_;
  if (spectrum.GetCount() != n) return kNaN;
  const complex_t* s = spectrum.Data();
  if (real_) return Mirrors(s, mask, n) ? real_->MeanInverseModulus(s, mask) : kNaN;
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
