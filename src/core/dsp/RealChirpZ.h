// Bluestein's chirp-z transform specialised to real samples, for the lengths
// that take the detour (see Fft.h). The spectrum of real samples mirrors
// itself (X[n - k] = conj(X[k])), so only its first n/2 + 1 bins are computed,
// and the transform back of such a spectrum is real and needs only those
// bins: either way the convolution spans about 1.5 n points instead of the
// 2n a complex transform needs, which makes it cheaper and smaller. One
// kernel serves both directions (the backward one is the forward one
// reversed). An odd prime length does better, by Rader's reordering (see
// RealPrimeTransform.h): one convolution of about n points. An even length
// does better still: its samples pair up as the real and imaginary parts of
// a complex transform of n/2 points (a chirp-z over about n points), and one
// pass separates or joins the two halves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/dsp/RealPrimeTransform.h"

class dsp_real_chirp_z {
 public:
  // For n points; check IsReady() (false for n < 2 or when memory is short).
  explicit dsp_real_chirp_z(uint32_t n);
  ~dsp_real_chirp_z();
  dsp_real_chirp_z(const dsp_real_chirp_z&) = delete;
  dsp_real_chirp_z& operator=(const dsp_real_chirp_z&) = delete;

  bool IsReady() const { return ready_; }
  uint32_t GetPoints() const { return points_; }
  // The convolution's length for odd n (a product of 2, 3 and 5 from
  // n + n/2 on, or from n - 2 on for a prime n); 0 for even n.
  uint32_t GetWideLength() const;

  // The transform of the real parts of in[0..available) (missing samples
  // taken as 0, imaginary parts ignored) into out[0..n), all n bins. Reads
  // the whole input before writing: in and out may be one block.
  void Forward(const complex_t* in, uint32_t available, complex_t* out);
  // The same for samples held as plain doubles.
  void Forward(const double* in, uint32_t available, complex_t* out);

  // The mean modulus of the inverse transform of spectrum x gain, where the
  // spectrum mirrors itself (X[n - k] = conj(X[k])) and the gains are even
  // (g[n - k] = g[k]) so that the inverse is real. Only bins 0..n/2 are read.
  double MeanInverseModulus(const complex_t* spectrum, const double* gain);

 private:
  struct Plan;
  struct Half;
  template <typename Sample>
  void ForwardOf(Sample sample, uint32_t available, complex_t* out);
  template <typename Sample>
  void ForwardEven(Sample sample, uint32_t available, complex_t* out);
  double MeanInverseModulusEven(const complex_t* spectrum, const double* gain);
  uint32_t points_ = 0;
  bool ready_ = false;
  std::unique_ptr<Plan> plan_;  // odd n but a prime
  std::unique_ptr<dsp_real_prime_transform> prime_;
  std::unique_ptr<Half> half_;  // even n
};
