// Built with -fno-strict-aliasing: complex_t blocks are handed to KISS FFT as
// std::complex<double>, which has the same layout.
#include "core/dsp/Fft.h"

#include <kissfft.hh>

#include <cmath>
#include <complex>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

using cpx = std::complex<double>;

struct dsp_fft_config_t {
  dsp_fft_config_t(uint32_t n, bool isInverse) : points(n), inverse(isInverse) {}
  uint32_t points;
  bool inverse;
  // KISS FFT at n points, in the configuration's direction.
  std::unique_ptr<kissfft<double>> direct;
  // Holds the input when it is short or is also the output.
  std::vector<cpx> scratch;
  // The chirp-z detour: a forward KISS FFT at a fast length of at least 2n - 1,
  // the chirp e^(-i pi k^2 / n), the transform of the conjugate chirp wrapped
  // round that length (divided by the length), and two work arrays of it.
  std::unique_ptr<kissfft<double>> wide;
  std::vector<cpx> chirp;
  std::vector<cpx> kernel;
  std::vector<cpx> work;
  std::vector<cpx> spare;
};

namespace {

constexpr uint32_t kPrimes[] = {2, 3, 5, 7, 11};

// Smallest product >= n below `best`, each prime power below n.
void SearchProducts(int prime, uint64_t product, uint64_t n, uint64_t& best) {
  if (product >= best) return;
  if (prime == 5) {
    if (product >= n) best = product;
    return;
  }
  for (uint64_t power = 1; power < n && power <= best / product && product * power < best; power *= kPrimes[prime])
    SearchProducts(prime + 1, product * power, n, best);
}

// KISS FFT's time per point at length n, in nanoseconds as measured on a
// desktop core, from the radices it factors n into (4s first, then 2s, then
// odd numbers upwards). Its radix 2 to 5 steps are short butterflies; any
// other radix p is a generic step of p complex multiply-adds per point with a
// table look-up each, about 3.5p ns: a factor 37 costs as much as fifteen
// radix-4 passes. Only the ratios between lengths matter.
double KissNanosPerPoint(uint64_t n) {
  double nanos = 0;
  uint64_t p = 4;
  while (n > 1) {
    while (n % p) {
      p = p == 4 ? 2 : p == 2 ? 3 : p + 2;
      if (p * p > n) p = n;
    }
    n /= p;
    switch (p) {
      case 2: nanos += 4.0; break;
      case 3: nanos += 2.4; break;
      case 4: nanos += 3.2; break;
      case 5: nanos += 2.7; break;
      default: nanos += 3.5 * static_cast<double>(p); break;
    }
  }
  return nanos;
}

// The length of the chirp-z convolution for n points.
uint64_t WideLength(uint32_t n) { return dsp_smooth_length(2 * static_cast<uint64_t>(n) - 1); }

// The detour costs two transforms at the wide length and three passes over
// it (the chirp, the kernel and the copy out, about 2 ns a point each).
double DetourNanos(uint32_t n) {
  const uint64_t wide = WideLength(n);
  return 2 * dsp_fft_direct_nanos(wide) + 6 * static_cast<double>(wide);
}

bool ChirpZIsCheaper(uint32_t n) { return n >= 64 && DetourNanos(n) < dsp_fft_direct_nanos(n); }

// Runs one transform, so that KISS FFT's own scratch for odd radices is
// allocated now and not at the first real transform.
void WarmUp(const kissfft<double>& fft, size_t n, std::vector<cpx>& out) {
  std::vector<cpx> zeros(n);
  out.resize(n);
  fft.transform(zeros.data(), out.data());
}

bool PrepareChirpZ(dsp_fft_config_t& config) {
  const uint32_t n = config.points;
  const uint64_t m = WideLength(n);
  config.wide = std::make_unique<kissfft<double>>(m, false);
  config.chirp.resize(n);
  for (uint64_t k = 0; k < n; ++k) {
    // k^2 mod 2n keeps the angle small, and so exact to the last bits.
    const uint64_t turn = (k * k) % (2 * static_cast<uint64_t>(n));
    const double angle = -std::numbers::pi * static_cast<double>(turn) / n;
    config.chirp[k] = cpx(std::cos(angle), std::sin(angle));
  }
  config.work.assign(m, cpx(0, 0));
  config.work[0] = std::conj(config.chirp[0]);
  for (uint64_t k = 1; k < n; ++k) config.work[k] = config.work[m - k] = std::conj(config.chirp[k]);
  WarmUp(*config.wide, m, config.kernel);
  config.wide->transform(config.work.data(), config.kernel.data());
  const double scale = 1.0 / static_cast<double>(m);
  for (cpx& value : config.kernel) value *= scale;
  config.spare.resize(m);
  return true;
}

dsp_fft_config_t* CreateConfig(uint32_t n, bool inverse, bool allowChirpZ) {
  if (n == 0) return nullptr;
  auto* config = new (std::nothrow) dsp_fft_config_t(n, inverse);
  if (!config) return nullptr;
  try {
    if (allowChirpZ && ChirpZIsCheaper(n)) {
      PrepareChirpZ(*config);
    } else {
      config->direct = std::make_unique<kissfft<double>>(n, inverse);
      WarmUp(*config->direct, n, config->scratch);
    }
  } catch (const std::bad_alloc&) {
    delete config;
    return nullptr;
  }
  return config;
}

std::complex<double>* AsStd(complex_t* p) { return reinterpret_cast<std::complex<double>*>(p); }

// Bluestein: X[k] = w[k] sum_j (x[j] w[j]) conj(w[k - j]) with w[m] =
// e^(-i pi m^2 / n), the sum a circular convolution at the wide length done
// as conj(FFT(conj(FFT(a) kernel))). The inverse transform is the forward one
// of the conjugates, conjugated. Reads all of the input before it writes the
// output, so the two may be one array.
void ChirpZ(dsp_fft_config_t& config, const complex_t* in, uint32_t available, complex_t* out) {
  const uint32_t n = config.points;
  const size_t m = config.work.size();
  cpx* a = config.work.data();
  const cpx* w = config.chirp.data();
  const double sign = config.inverse ? -1.0 : 1.0;
  const uint32_t copied = available < n ? available : n;
  for (uint32_t j = 0; j < copied; ++j) a[j] = cpx(in[j].re, sign * in[j].im) * w[j];
  for (size_t j = copied; j < m; ++j) a[j] = 0.0;
  cpx* spectrum = config.spare.data();
  config.wide->transform(a, spectrum);
  const cpx* kernel = config.kernel.data();
  for (size_t k = 0; k < m; ++k) spectrum[k] = std::conj(spectrum[k] * kernel[k]);
  config.wide->transform(spectrum, a);
  for (uint32_t k = 0; k < n; ++k) {
    const cpx value = w[k] * std::conj(a[k]);
    out[k] = {value.real(), sign * value.imag()};
  }
}

bool Transform(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config, bool inverse) {
  if (!config || config->inverse != inverse) return false;
  const uint32_t n = config->points;
  if (output.GetCount() < n) return false;
  complex_t* out = output.Data();
  complex_t* in = input.Data();
  const uint32_t available = input.GetCount();
  if (config->wide) {
    ChirpZ(*config, in, available, out);
  } else if (available < n || in == out) {
    std::complex<double>* scratch = config->scratch.data();
    const uint32_t copied = available < n ? available : n;
    if (copied) std::memcpy(static_cast<void*>(scratch), in, copied * sizeof(complex_t));
    for (uint32_t i = copied; i < n; ++i) scratch[i] = 0.0;
    config->direct->transform(scratch, AsStd(out));
  } else {
    config->direct->transform(AsStd(in), AsStd(out));
  }
  if (inverse) {
    const double scale = 1.0 / static_cast<double>(n);
    for (uint32_t i = 0; i < n; ++i) {
      out[i].re *= scale;
      out[i].im *= scale;
    }
  }
  return true;
}

}  // namespace

// At the chirp-z's sizes the passes over memory cost more than the radices'
// arithmetic, so the shortest length has the fewest.
uint64_t dsp_smooth_length(uint64_t least) {
  uint64_t best = 0;
  for (uint64_t a = 1; a < 2 * least; a *= 2)
    for (uint64_t b = a; b < 2 * least; b *= 3)
      for (uint64_t c = b; c < 2 * least; c *= 5)
        if (c >= least && (best == 0 || c < best)) best = c;
  return best;
}

uint32_t dsp_fft_length(uint32_t n) {
  if (n <= 1) return 1;
  uint64_t power = 2;
  while (power < n) power <<= 1;
  if (power == n) return n;
  uint64_t best = power;
  SearchProducts(0, 1, n, best);
  return best > UINT32_MAX ? n : static_cast<uint32_t>(best);
}

dsp_fft_config_t* dsp_fft_config_create(uint32_t n) { return CreateConfig(n, false, true); }
dsp_fft_config_t* dsp_inverse_fft_config_create(uint32_t n) { return CreateConfig(n, true, true); }
dsp_fft_config_t* dsp_fft_config_create_plain(uint32_t n, bool inverse) { return CreateConfig(n, inverse, false); }
bool dsp_fft_uses_chirp_z(uint32_t n) { return n > 0 && ChirpZIsCheaper(n); }
double dsp_fft_direct_nanos(uint64_t n) { return static_cast<double>(n) * KissNanosPerPoint(n); }
double dsp_fft_nanos(uint32_t n) { return ChirpZIsCheaper(n) ? DetourNanos(n) : dsp_fft_direct_nanos(n); }
void dsp_fft_config_free(dsp_fft_config_t* config) { delete config; }
uint32_t dsp_fft_config_points(const dsp_fft_config_t* config) { return config ? config->points : 0; }
bool dsp_fft_config_is_inverse(const dsp_fft_config_t* config) { return config && config->inverse; }

ComplexArray dsp_fft(ComplexArray& input, dsp_fft_config_t* config) {
  ComplexArray result(input);
  if (!config || config->inverse) return result;
  if (result.GetCount() < config->points) result.Resize(config->points);
  Transform(result, result, config, false);
  return result;
}

bool dsp_fft_to(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config) {
  return Transform(input, output, config, false);
}

bool dsp_inverse_fft_to(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config) {
  return Transform(input, output, config, true);
}
