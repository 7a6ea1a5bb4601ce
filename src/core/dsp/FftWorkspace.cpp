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
std::map<MaskKey, std::weak_ptr<const std::vector<double>>> g_masks JEX_GUARDED_BY(g_masksLock);

template <typename Map>
void DropExpired(Map& map) {
  for (auto it = map.begin(); it != map.end();) it = it->second.expired() ? map.erase(it) : std::next(it);
}

}  // namespace

std::shared_ptr<FftWorkspace> FftWorkspace::ForLength(uint32_t n) {
  if (n == 0) return nullptr;
  PlainLock lock(g_workspacesLock);
  DropExpired(g_workspaces);
  if (auto found = g_workspaces.find(n); found != g_workspaces.end()) {
    if (auto workspace = found->second.lock()) return workspace;
  }
  dsp_fft_config_ptr forward(dsp_fft_config_create(n));
  if (!forward) return nullptr;
  std::shared_ptr<FftWorkspace> workspace;
  try {
    workspace = std::make_shared<FftWorkspace>(n, std::move(forward));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  {
    PlainLock workLock(workspace->mutex_);
    if (workspace->work_.GetCount() != n) return nullptr;
  }
  g_workspaces[n] = workspace;
  return workspace;
}

FftWorkspace::FftWorkspace(uint32_t n, dsp_fft_config_ptr forward) : points_(n), forward_(std::move(forward)) {
  work_.Resize(n);
}

bool FftWorkspace::Forward(ComplexArray& input, ComplexArray& output) {
  PlainLock lock(mutex_);
  return dsp_fft_to(input, output, forward_.get());
}

double FftWorkspace::BandAmplitude(ComplexArray& spectrum, const std::vector<double>& mask) {
  const uint32_t n = points_;
  if (spectrum.GetCount() != n || mask.size() != n) return std::numeric_limits<double>::quiet_NaN();
  PlainLock lock(mutex_);
  const complex_t* s = spectrum.Data();
  complex_t* w = work_.Data();
  // The product exactly as a complex one with the gain (gain, 0), conjugated.
  for (uint32_t i = 0; i < n; ++i) {
    const complex_t gain{mask[i], 0.0};
    const complex_t product{s[i].re * gain.re - s[i].im * gain.im, s[i].im * gain.re + s[i].re * gain.im};
    w[i] = {product.re, -product.im};
  }
  if (!dsp_fft_to(work_, work_, forward_.get())) return std::numeric_limits<double>::quiet_NaN();
  const double scale = 1.0 / static_cast<double>(n);
  for (uint32_t i = 0; i < n; ++i) {
    w[i].re *= scale;
    w[i].im *= scale;
  }
  return dsp_mean_magnitude(work_);
}

std::shared_ptr<const std::vector<double>> dsp_shared_band_pass_mask(double low, double high, double df,
                                                                     uint16_t order, uint32_t n) {
  if (n == 0) return nullptr;
  auto make = [&] {
    ComplexArray gains = dsp_band_pass_mask(low, high, df, order, n);
    auto mask = std::make_shared<std::vector<double>>(n);
    const complex_t* g = gains.Data();
    for (uint32_t i = 0; i < n && g; ++i) (*mask)[i] = g[i].re;
    return mask;
  };
  // NaN has no place in an ordered key: such a mask is the caller's alone.
  if (std::isnan(low) || std::isnan(high) || std::isnan(df)) return make();
  const MaskKey key{low, high, df, order, n};
  PlainLock lock(g_masksLock);
  DropExpired(g_masks);
  if (auto found = g_masks.find(key); found != g_masks.end()) {
    if (auto mask = found->second.lock()) return mask;
  }
  auto mask = make();
  g_masks[key] = mask;
  return mask;
}
