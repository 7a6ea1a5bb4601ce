// Built with Fft.cpp's options (KISS FFT reads our blocks as
// std::complex<double>; its complex products skip the inf/NaN recovery).
//
// With w[t] = e^(-i pi t^2 / n) (so w[-t] = w[t]) and jk = (j^2 + k^2 -
// (k - j)^2) / 2, a transform of n points is
//   X[k] = w[k] sum_j (x[j] w[j]) conj(w[k - j]),
// a convolution of a = x w with b = conj(w). Forward: j runs over 0..n-1 and
// k over 0..n/2, so k - j spans -(n-1)..n/2. Backward (through the forward
// transform of the conjugates, whose real parts are the same): j runs over
// 0..n/2 and k over 0..n-1, so k - j spans -(n/2)..n-1, the same range
// mirrored. A circular convolution of at least n + n/2 points holds either
// without wrapping onto the bins that are read.
#include "core/dsp/RealChirpZ.h"

#include <kissfft.hh>

#include <cmath>
#include <complex>
#include <new>
#include <numbers>

#include "core/dsp/Fft.h"

using cpx = std::complex<double>;

struct dsp_real_chirp_z::Plan {
  Plan(uint32_t n, size_t m) : fft(m, false), chirp(n / 2 + 1), kernel(m), work(m), spare(m) {}
  kissfft<double> fft;      // forward, at the wide length m
  std::vector<cpx> chirp;   // w[0..n/2]; n is odd, so w[n - t] = -w[t]
  std::vector<cpx> kernel;  // the transform of b wrapped round m (forward range), divided by m
  std::vector<cpx> work;
  std::vector<cpx> spare;
};

// Even n: with z[j] = x[2j] + i x[2j+1] and Z its transform of h = n/2
// points, E[k] = (Z[k] + conj(Z[-k])) / 2 and O[k] = (Z[k] - conj(Z[-k])) / 2i
// are the transforms of the even and the odd samples, and
// X[k] = E[k] + W^k O[k], X[k + h] = E[k] - W^k O[k], W = e^(-2 pi i / n).
struct dsp_real_chirp_z::Half {
  explicit Half(uint32_t h) : config(dsp_fft_config_create(h)), twiddle(h) { packed.Resize(h); }
  dsp_fft_config_ptr config;  // forward, h points
  std::vector<cpx> twiddle;   // W^k, k < h
  ComplexArray packed;        // z, then Z
};

namespace {

// conj(c) into work, c the circular convolution of work with b: the
// transform of conj(transform(work) x kernel). The mirrored range's kernel is
// the forward one reversed: K'[l] = K[-l].
template <typename Plan>
void ConvolveWithChirp(Plan& p, bool mirrored) {
  const size_t m = p.work.size();
  cpx* spectrum = p.spare.data();
  p.fft.transform(p.work.data(), spectrum);
  const cpx* kernel = p.kernel.data();
  if (mirrored) {
    spectrum[0] = std::conj(spectrum[0] * kernel[0]);
    for (size_t l = 1; l < m; ++l) spectrum[l] = std::conj(spectrum[l] * kernel[m - l]);
  } else {
    for (size_t l = 0; l < m; ++l) spectrum[l] = std::conj(spectrum[l] * kernel[l]);
  }
  p.fft.transform(spectrum, p.work.data());
}

}  // namespace

dsp_real_chirp_z::dsp_real_chirp_z(uint32_t n) : points_(n) {
  if (n < 2) return;
  if (n % 2 == 0) {
    const uint32_t h = n / 2;
    try {
      half_ = std::make_unique<Half>(h);
    } catch (const std::bad_alloc&) {
      return;
    }
    if (!half_->config || half_->packed.GetCount() != h) {
      half_.reset();
      return;
    }
    for (uint32_t k = 0; k < h; ++k) {
      const double angle = -2 * std::numbers::pi * static_cast<double>(k) / n;
      half_->twiddle[k] = cpx(std::cos(angle), std::sin(angle));
    }
    ready_ = true;
    return;
  }
  if (dsp_real_prime_transform::IsOddPrime(n)) {
    try {
      prime_ = std::make_unique<dsp_real_prime_transform>(n);
    } catch (const std::bad_alloc&) {
      return;
    }
    ready_ = prime_->IsReady();
    return;
  }
  const uint64_t half = n / 2;
  const uint64_t m = dsp_smooth_length(n + half);
  if (m == 0 || m > UINT32_MAX) return;
  try {
    plan_ = std::make_unique<Plan>(n, m);
  } catch (const std::bad_alloc&) {
    return;
  }
  Plan& p = *plan_;
  for (uint64_t k = 0; k <= half; ++k) {
    // k^2 mod 2n keeps the angle small, and so exact to the last bits.
    const uint64_t turn = (k * k) % (2 * static_cast<uint64_t>(n));
    const double angle = -std::numbers::pi * static_cast<double>(turn) / n;
    p.chirp[k] = cpx(std::cos(angle), std::sin(angle));
  }
  // b[t] = conj(w[|t|]) for t in -(n-1)..n/2, at t mod m; zero elsewhere.
  std::vector<cpx>& b = p.work;
  for (cpx& value : b) value = 0.0;
  for (uint64_t t = 0; t <= half; ++t) b[t] = std::conj(p.chirp[t]);
  for (uint64_t t = 1; t <= half; ++t) b[m - t] = std::conj(p.chirp[t]);
  for (uint64_t t = half + 1; t < n; ++t) b[m - t] = -std::conj(p.chirp[n - t]);
  // Also the warm-up: KISS FFT's scratch for odd radices is made now.
  p.fft.transform(b.data(), p.kernel.data());
  const double scale = 1.0 / static_cast<double>(m);
  for (cpx& value : p.kernel) value *= scale;
  ready_ = true;
}

dsp_real_chirp_z::~dsp_real_chirp_z() = default;

uint32_t dsp_real_chirp_z::GetWideLength() const {
  if (prime_) return prime_->GetConvolutionLength();
  return plan_ ? static_cast<uint32_t>(plan_->work.size()) : 0;
}

template <typename Sample>
void dsp_real_chirp_z::ForwardEven(Sample sample, uint32_t available, complex_t* out) {
  const uint32_t n = points_;
  const uint32_t h = n / 2;
  const uint32_t copied = available < n ? available : n;
  complex_t* z = half_->packed.Data();
  for (uint32_t j = 0; j < h; ++j) {
    z[j].re = 2 * j < copied ? sample(2 * j) : 0.0;
    z[j].im = 2 * j + 1 < copied ? sample(2 * j + 1) : 0.0;
  }
  dsp_fft_to(half_->packed, half_->packed, half_->config.get());
  const cpx* Z = reinterpret_cast<const cpx*>(z);
  const cpx* W = half_->twiddle.data();
  const cpx minusHalfI(0, -0.5);
  // Bins k and h - k need Z[k] and Z[h - k] both: fill them as a pair.
  for (uint32_t k = 0; 2 * k <= h; ++k) {
    const uint32_t r = (h - k) % h;
    const cpx zk = Z[k], zr = Z[r];
    const cpx ek = 0.5 * (zk + std::conj(zr)), ok = minusHalfI * (zk - std::conj(zr));
    const cpx er = 0.5 * (zr + std::conj(zk)), orr = minusHalfI * (zr - std::conj(zk));
    const cpx xk = ek + W[k] * ok, xkh = ek - W[k] * ok;
    const cpx xr = er + W[r] * orr, xrh = er - W[r] * orr;
    out[k] = {xk.real(), xk.imag()};
    out[k + h] = {xkh.real(), xkh.imag()};
    if (r != k && r != 0) {
      out[r] = {xr.real(), xr.imag()};
      out[r + h] = {xrh.real(), xrh.imag()};
    }
  }
}

template <typename Sample>
void dsp_real_chirp_z::ForwardOf(Sample sample, uint32_t available, complex_t* out) {
  if (!ready_) return;
  if (half_) return ForwardEven(sample, available, out);
  Plan& p = *plan_;
  const uint32_t n = points_;
  const uint32_t half = n / 2;
  const size_t m = p.work.size();
  cpx* a = p.work.data();
  const cpx* w = p.chirp.data();
  const uint32_t copied = available < n ? available : n;
  for (uint32_t j = 0; j < copied && j <= half; ++j) a[j] = sample(j) * w[j];
  for (uint32_t j = half + 1; j < copied; ++j) a[j] = -sample(j) * w[n - j];
  for (size_t j = copied; j < m; ++j) a[j] = 0.0;
  ConvolveWithChirp(p, false);
  // X[k] = w[k] c[k] with c = conj(a); the upper bins mirror the lower ones.
  for (uint32_t k = 0; k <= half; ++k) {
    const cpx value = w[k] * std::conj(a[k]);
    out[k] = {value.real(), value.imag()};
  }
  for (uint32_t k = half + 1; k < n; ++k) out[k] = {out[n - k].re, -out[n - k].im};
}

void dsp_real_chirp_z::Forward(const complex_t* in, uint32_t available, complex_t* out) {
  if (prime_) return prime_->Forward(in, available, out);
  ForwardOf([in](uint32_t j) { return in[j].re; }, available, out);
}

void dsp_real_chirp_z::Forward(const double* in, uint32_t available, complex_t* out) {
  if (prime_) return prime_->Forward(in, available, out);
  ForwardOf([in](uint32_t j) { return in[j]; }, available, out);
}

double dsp_real_chirp_z::MeanInverseModulus(const complex_t* spectrum, const double* gain) {
  if (!ready_) return std::nan("");
  if (half_) return MeanInverseModulusEven(spectrum, gain);
  if (prime_) return prime_->MeanInverseModulus(spectrum, gain);
  Plan& p = *plan_;
  const uint32_t n = points_;
  const uint32_t half = n / 2;
  cpx* a = p.work.data();
  const cpx* w = p.chirp.data();
  // y[k] = Re sum_{j <= n/2} c_j conj(Y[j]) e^(-2 pi i jk / n) / n, where
  // each bin but 0 stands for a mirrored pair and counts twice (c_j = 2).
  for (uint32_t j = 0; j <= half; ++j) {
    const double weight = j == 0 ? gain[j] : 2 * gain[j];
    a[j] = cpx(spectrum[j].re * weight, -spectrum[j].im * weight) * w[j];
  }
  for (size_t j = half + 1; j < p.work.size(); ++j) a[j] = 0.0;
  ConvolveWithChirp(p, true);
  // Re(w[k] conj(a[k])) is y[k] n.
  double sum = 0;
  for (uint32_t k = 0; k <= half; ++k) sum += std::fabs(w[k].real() * a[k].real() + w[k].imag() * a[k].imag());
  for (uint32_t k = half + 1; k < n; ++k)
    sum += std::fabs(w[n - k].real() * a[k].real() + w[n - k].imag() * a[k].imag());
  return sum / n / n;
}

double dsp_real_chirp_z::MeanInverseModulusEven(const complex_t* spectrum, const double* gain) {
  const uint32_t n = points_;
  const uint32_t h = n / 2;
  complex_t* packed = half_->packed.Data();
  const cpx* W = half_->twiddle.data();
  const cpx i(0, 1);
  // Y[k + h] = conj(Y[h - k]): bins 0..h give E and O; the transform of
  // conj(E + iO) is conj(z) h, whose parts are the even and odd samples.
  for (uint32_t k = 0; k < h; ++k) {
    const cpx yk = cpx(spectrum[k].re, spectrum[k].im) * gain[k];
    const cpx yh = std::conj(cpx(spectrum[h - k].re, spectrum[h - k].im) * gain[h - k]);
    const cpx e = 0.5 * (yk + yh), o = 0.5 * (yk - yh) * std::conj(W[k]);
    const cpx z = std::conj(e + i * o);
    packed[k] = {z.real(), z.imag()};
  }
  dsp_fft_to(half_->packed, half_->packed, half_->config.get());
  double sum = 0;
  for (uint32_t j = 0; j < h; ++j) sum += std::fabs(packed[j].re) + std::fabs(packed[j].im);
  return sum / h / n;
}
