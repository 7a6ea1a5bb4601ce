// Built with Fft.cpp's options: KISS FFT reads the real samples as pairs
// (std::complex<double>), and its complex products skip the inf/NaN recovery.
#include "core/dsp/RealFft.h"

#include <kissfft.hh>

#include <complex>
#include <new>

struct dsp_real_fft::Half {
  explicit Half(uint32_t m) : fft(m, false), samples(2 * static_cast<size_t>(m)), packed(m) {}
  kissfft<double> fft;                       // m = n / 2 points
  std::vector<double> samples;               // the n real samples
  std::vector<std::complex<double>> packed;  // the half transform, then X[0..m-1] (X[m] packed in X[0])
};

dsp_real_fft::dsp_real_fft(uint32_t n) : points_(n) {
  if (n == 0) return;
  try {
    if (n % 2 == 0) {
      half_ = std::make_unique<Half>(n / 2);
      // One transform now, so that KISS FFT's scratch for odd radices is not
      // allocated at the first real one.
      half_->fft.transform_real(half_->samples.data(), half_->packed.data());
    } else {
      full_.reset(dsp_fft_config_create(n));
      if (!full_) return;
      fullScratch_.Resize(n);
    }
  } catch (const std::bad_alloc&) {
    half_.reset();
    return;
  }
  ready_ = true;
}

dsp_real_fft::~dsp_real_fft() = default;

bool dsp_real_fft::Transform(ComplexArray& input, ComplexArray& output) {
  const uint32_t n = points_;
  if (!ready_ || output.GetCount() < n) return false;
  const uint32_t available = input.GetCount() < n ? input.GetCount() : n;
  const complex_t* in = input.Data();
  if (!half_) {
    complex_t* scratch = fullScratch_.Data();
    for (uint32_t i = 0; i < n; ++i) scratch[i] = {i < available ? in[i].re : 0.0, 0.0};
    return dsp_fft_to(fullScratch_, output, full_.get());
  }
  double* x = half_->samples.data();
  for (uint32_t i = 0; i < available; ++i) x[i] = in[i].re;
  for (uint32_t i = available; i < n; ++i) x[i] = 0.0;
  std::complex<double>* X = half_->packed.data();
  half_->fft.transform_real(x, X);
  // X[0] holds the sum (real) and the alternating sum (the n/2 bin, real);
  // bins above n/2 mirror those below as complex conjugates.
  const uint32_t m = n / 2;
  complex_t* out = output.Data();
  out[0] = {X[0].real(), 0.0};
  out[m] = {X[0].imag(), 0.0};
  for (uint32_t k = 1; k < m; ++k) {
    out[k] = {X[k].real(), X[k].imag()};
    out[n - k] = {X[k].real(), -X[k].imag()};
  }
  return true;
}
