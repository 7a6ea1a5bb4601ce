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
  Plan(uint32_t n, size_t m) : fft(m, false), chirp(n), kernel(m), work(m), spare(m) {}
  kissfft<double> fft;      // forward, at the wide length m
  std::vector<cpx> chirp;   // w[0..n-1]
  std::vector<cpx> kernel;  // the transform of b wrapped round m (forward range), divided by m
  std::vector<cpx> work;
  std::vector<cpx> spare;
};

dsp_real_chirp_z::dsp_real_chirp_z(uint32_t n) : points_(n) {
  if (n < 2) return;
  const uint64_t half = n / 2;
  const uint64_t m = dsp_smooth_length(n + half);
  if (m == 0 || m > UINT32_MAX) return;
  try {
    plan_ = std::make_unique<Plan>(n, m);
  } catch (const std::bad_alloc&) {
    return;
  }
  Plan& p = *plan_;
  for (uint64_t k = 0; k < n; ++k) {
    // k^2 mod 2n keeps the angle small, and so exact to the last bits.
    const uint64_t turn = (k * k) % (2 * static_cast<uint64_t>(n));
    const double angle = -std::numbers::pi * static_cast<double>(turn) / n;
    p.chirp[k] = cpx(std::cos(angle), std::sin(angle));
  }
  // b[t] = conj(w[|t|]) for t in -(n-1)..n/2, at t mod m; zero elsewhere.
  std::vector<cpx>& b = p.work;
  for (cpx& value : b) value = 0.0;
  for (uint64_t t = 0; t <= half; ++t) b[t] = std::conj(p.chirp[t]);
  for (uint64_t t = 1; t < n; ++t) b[m - t] = std::conj(p.chirp[t]);
  // Also the warm-up: KISS FFT's scratch for odd radices is made now.
  p.fft.transform(b.data(), p.kernel.data());
  const double scale = 1.0 / static_cast<double>(m);
  for (cpx& value : p.kernel) value *= scale;
  ready_ = true;
}

dsp_real_chirp_z::~dsp_real_chirp_z() = default;

uint32_t dsp_real_chirp_z::GetWideLength() const { return plan_ ? static_cast<uint32_t>(plan_->work.size()) : 0; }

void dsp_real_chirp_z::Forward(const complex_t* in, uint32_t available, complex_t* out) {
  if (!ready_) return;
  Plan& p = *plan_;
  const uint32_t n = points_;
  const uint32_t half = n / 2;
  const size_t m = p.work.size();
  cpx* a = p.work.data();
  const cpx* w = p.chirp.data();
  const uint32_t copied = available < n ? available : n;
  for (uint32_t j = 0; j < copied; ++j) a[j] = in[j].re * w[j];
  for (size_t j = copied; j < m; ++j) a[j] = 0.0;
  cpx* spectrum = p.spare.data();
  p.fft.transform(a, spectrum);
  const cpx* kernel = p.kernel.data();
  for (size_t l = 0; l < m; ++l) spectrum[l] = std::conj(spectrum[l] * kernel[l]);
  p.fft.transform(spectrum, a);
  // X[k] = w[k] c[k] with c = conj(a); the upper bins mirror the lower ones.
  for (uint32_t k = 0; k <= half; ++k) {
    const cpx value = w[k] * std::conj(a[k]);
    out[k] = {value.real(), value.imag()};
  }
  for (uint32_t k = half + 1; k < n; ++k) out[k] = {out[n - k].re, -out[n - k].im};
}

double dsp_real_chirp_z::MeanInverseModulus(const complex_t* spectrum, const double* gain) {
  if (!ready_) return std::nan("");
  Plan& p = *plan_;
  const uint32_t n = points_;
  const uint32_t half = n / 2;
  const size_t m = p.work.size();
  cpx* a = p.work.data();
  const cpx* w = p.chirp.data();
  // y[k] = Re sum_{j <= n/2} c_j conj(Y[j]) e^(-2 pi i jk / n) / n, where the
  // bins that stand for a mirrored pair count twice (c_j = 2) and bin 0 and,
  // for even n, bin n/2 once.
  for (uint32_t j = 0; j <= half; ++j) {
    const double weight = (j == 0 || 2 * j == n) ? gain[j] : 2 * gain[j];
    a[j] = cpx(spectrum[j].re * weight, -spectrum[j].im * weight) * w[j];
  }
  for (size_t j = half + 1; j < m; ++j) a[j] = 0.0;
  cpx* transformed = p.spare.data();
  p.fft.transform(a, transformed);
  // The mirrored range's kernel is the forward one reversed: K'[l] = K[-l].
  const cpx* kernel = p.kernel.data();
  transformed[0] = std::conj(transformed[0] * kernel[0]);
  for (size_t l = 1; l < m; ++l) transformed[l] = std::conj(transformed[l] * kernel[m - l]);
  p.fft.transform(transformed, a);
  // Re(w[k] conj(a[k])) is y[k] n.
  double sum = 0;
  for (uint32_t k = 0; k < n; ++k) sum += std::fabs(w[k].real() * a[k].real() + w[k].imag() * a[k].imag());
  return sum / n / n;
}
