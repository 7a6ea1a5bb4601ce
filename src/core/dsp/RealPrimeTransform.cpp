// Built with Fft.cpp's options (KISS FFT reads our blocks as
// std::complex<double>; its complex products skip the inf/NaN recovery).
//
// Both correlations, s1[m] = sum_{q<h} u1[q] K1[q - m] and
// s2[m] = sum_{q<h} u2[q] K2[q - m] with K = b[(q - m) mod 2h] for
// q - m in -(h-1)..h-1, are convolutions of u with v[j] = K[-j]; a circular
// convolution of at least 2h - 1 points holds them without wrapping onto
// m < h. u1 and u2 go in as the real and imaginary parts of one array; its
// transform splits into theirs by the mirror, each is multiplied by its own
// kernel's, and the two products go back together as one transform whose
// real and imaginary parts are s1 and s2.
#include "core/dsp/RealPrimeTransform.h"

#include <kissfft.hh>

#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <vector>

#include "core/dsp/Fft.h"

using cpx = std::complex<double>;

struct dsp_real_prime_transform::Plan {
  Plan(uint32_t n, size_t m)
      : fft(m, false), power(n - 1), cyclic(m / 2 + 1), negacyclic(m / 2 + 1), work(m), spare(m) {}
  kissfft<double> fft;          // forward, at the convolution's length m
  std::vector<uint32_t> power;  // g^r mod n, r < n - 1
  // The transforms of v for Re b and for Im b, bins 0..m/2 (the others are
  // their conjugates: v is real), divided by m.
  std::vector<cpx> cyclic;
  std::vector<cpx> negacyclic;
  std::vector<cpx> work;
  std::vector<cpx> spare;
};

namespace {

uint64_t PowerMod(uint64_t base, uint64_t exponent, uint64_t n) {
  uint64_t result = 1;
  base %= n;
  for (; exponent; exponent >>= 1) {
    if (exponent & 1) result = result * base % n;
    base = base * base % n;
  }
  return result;
}

// The least generator of the nonzero residues mod the prime n: g whose
// (n-1)/f-th power is not 1 for any prime f of n - 1.
uint32_t Generator(uint32_t n) {
  std::vector<uint32_t> factors;
  uint32_t rest = n - 1;
  for (uint32_t f = 2; static_cast<uint64_t>(f) * f <= rest; ++f) {
    if (rest % f) continue;
    factors.push_back(f);
    while (rest % f == 0) rest /= f;
  }
  if (rest > 1) factors.push_back(rest);
  for (uint32_t g = 2;; ++g) {
    bool generates = true;
    for (uint32_t f : factors) generates = generates && PowerMod(g, (n - 1) / f, n) != 1;
    if (generates) return g;
  }
}

}  // namespace

bool dsp_real_prime_transform::IsOddPrime(uint32_t n) {
  if (n < 3 || n % 2 == 0) return false;
  for (uint32_t d = 3; static_cast<uint64_t>(d) * d <= n; d += 2)
    if (n % d == 0) return false;
  return true;
}

dsp_real_prime_transform::dsp_real_prime_transform(uint32_t n) : points_(n) {
  if (!IsOddPrime(n)) return;
  const uint32_t h = (n - 1) / 2;
  const uint64_t m = dsp_smooth_length(2 * static_cast<uint64_t>(h) - 1);
  if (m == 0 || m > UINT32_MAX) return;
  std::unique_ptr<Plan> plan;
  try {
    plan = std::make_unique<Plan>(n, m);
  } catch (const std::bad_alloc&) {
    return;
  }
  Plan& p = *plan;
  const uint64_t g = Generator(n);
  p.power[0] = 1;
  for (uint32_t r = 1; r < n - 1; ++r) p.power[r] = static_cast<uint32_t>(p.power[r - 1] * g % n);
  const auto b = [&](uint32_t r) {
    const double angle = -2 * std::numbers::pi * static_cast<double>(p.power[r]) / n;
    return cpx(std::cos(angle), std::sin(angle));
  };
  // v1 + i v2 = b[(-j) mod 2h] at j mod m, j in -(h-1)..h-1; zero elsewhere.
  std::vector<cpx>& v = p.work;
  for (cpx& value : v) value = 0.0;
  v[0] = b(0);
  for (uint32_t j = 1; j < h; ++j) {
    v[j] = b(2 * h - j);
    v[m - j] = b(j);
  }
  // Also the warm-up: KISS FFT's scratch for odd radices is made now.
  p.fft.transform(v.data(), p.spare.data());
  const double scale = 1.0 / static_cast<double>(m);
  for (uint64_t l = 0; 2 * l <= m; ++l) {
    const cpx at = p.spare[l], mirrored = std::conj(p.spare[(m - l) % m]);
    p.cyclic[l] = 0.5 * scale * (at + mirrored);
    p.negacyclic[l] = cpx(0, -0.5 * scale) * (at - mirrored);
  }
  plan_ = std::move(plan);
}

dsp_real_prime_transform::~dsp_real_prime_transform() = default;

uint32_t dsp_real_prime_transform::GetConvolutionLength() const {
  return plan_ ? static_cast<uint32_t>(plan_->work.size()) : 0;
}

// work[q] = u1[q] + i u2[q] for q < h (zero above) in, s1[m] - i s2[m] out.
void dsp_real_prime_transform::Correlate() {
  Plan& p = *plan_;
  const size_t m = p.work.size();
  cpx* spectrum = p.spare.data();
  p.fft.transform(p.work.data(), spectrum);
  const cpx minusHalfI(0, -0.5), i(0, 1);
  // Bins l and m - l hold both parts' transforms; the products' conjugates go
  // back through the forward transform, which gives the conjugate of the
  // convolution.
  for (size_t l = 0; 2 * l <= m; ++l) {
    const size_t r = (m - l) % m;
    const cpx at = spectrum[l], mirrored = std::conj(spectrum[r]);
    const cpx a = 0.5 * (at + mirrored) * p.cyclic[l];
    const cpx b = minusHalfI * (at - mirrored) * p.negacyclic[l];
    spectrum[l] = std::conj(a) - i * std::conj(b);
    spectrum[r] = a - i * b;
  }
  p.fft.transform(spectrum, p.work.data());
}

template <typename Sample>
void dsp_real_prime_transform::ForwardOf(Sample sample, uint32_t available, complex_t* out) {
  if (!plan_) return;
  Plan& p = *plan_;
  const uint32_t n = points_;
  const uint32_t h = (n - 1) / 2;
  const uint32_t copied = available < n ? available : n;
  const auto at = [&](uint32_t j) { return j < copied ? sample(j) : 0.0; };
  const double first = at(0);
  double sum = first;
  cpx* u = p.work.data();
  for (uint32_t q = 0; q < h; ++q) {
    const double a = at(p.power[q]), b = at(p.power[q + h]);
    u[q] = cpx(a + b, a - b);
    sum += a + b;
  }
  for (size_t q = h; q < p.work.size(); ++q) u[q] = 0.0;
  Correlate();
  // X[g^-m] = x[0] + s1[m] + i s2[m]; X[g^-(m+h)] = X[-g^-m] is its conjugate.
  out[0] = {sum, 0.0};
  for (uint32_t m = 0; m < h; ++m) {
    const uint32_t k = p.power[(2 * h - m) % (2 * h)];
    const double re = first + u[m].real(), im = -u[m].imag();
    out[k] = {re, im};
    out[n - k] = {re, -im};
  }
}

void dsp_real_prime_transform::Forward(const complex_t* in, uint32_t available, complex_t* out) {
  ForwardOf([in](uint32_t j) { return in[j].re; }, available, out);
}

void dsp_real_prime_transform::Forward(const double* in, uint32_t available, complex_t* out) {
  ForwardOf([in](uint32_t j) { return in[j]; }, available, out);
}

double dsp_real_prime_transform::MeanInverseModulus(const complex_t* spectrum, const double* gain) {
  if (!plan_) return std::nan("");
  Plan& p = *plan_;
  const uint32_t n = points_;
  const uint32_t h = (n - 1) / 2;
  // n y = T, the transform of Z = conj(Y), Y = spectrum x gain (mirrored, so
  // Z[n - j] = conj(Z[j]) and T is real):
  //   T[0] = Z[0] + 2 sum_{j=1..h} Re Z[j],
  //   T[g^-m] = Z[0] + 2 (s1[m] - s2[m]),  T[-g^-m] = Z[0] + 2 (s1[m] + s2[m])
  // with u1 = Re Z and u2 = Im Z at g^q, q < h.
  const double zero = spectrum[0].re * gain[0];
  double bins = 0;
  cpx* u = p.work.data();
  for (uint32_t q = 0; q < h; ++q) {
    const uint32_t j = p.power[q];
    // Bins above n/2 are read from their mirror: Z[j] = Y[n - j].
    const bool low = j <= h;
    const uint32_t stored = low ? j : n - j;
    const double re = spectrum[stored].re * gain[stored], im = spectrum[stored].im * gain[stored];
    u[q] = cpx(re, low ? -im : im);
    bins += re;
  }
  for (size_t q = h; q < p.work.size(); ++q) u[q] = 0.0;
  Correlate();
  double sum = std::fabs(zero + 2 * bins);
  for (uint32_t m = 0; m < h; ++m) {
    const double s1 = u[m].real(), s2 = -u[m].imag();
    sum += std::fabs(zero + 2 * (s1 - s2)) + std::fabs(zero + 2 * (s1 + s2));
  }
  return sum / n / n;
}
