// The transform of real samples at an odd prime length n, by Rader's
// reordering. With g a generator of the nonzero residues mod n, bin g^-m is
//   X[g^-m] = x[0] + sum_q x[g^q] b[q - m],  b[r] = e^(-2 pi i g^r / n),
// a cyclic correlation of n - 1 points. Since g^((n-1)/2) = -1, the kernel
// turns to its conjugate half way round, so for real samples the correlation
// folds into two real ones of h = (n - 1)/2 points: a cyclic one over
// x[g^q] + x[g^(q+h)] with Re b and a negacyclic one over x[g^q] - x[g^(q+h)]
// with Im b. Both run as one complex convolution at a 2·3·5 length of about
// n, where the chirp-z needs two transforms of about 1.5 n. The way back (the
// transform of a mirrored spectrum, which is real) folds onto the same two
// kernels.
#pragma once

#include <cstdint>
#include <memory>

#include "core/dsp/ComplexArray.h"

class dsp_real_prime_transform {
 public:
  static bool IsOddPrime(uint32_t n);

  // For an odd prime n; check IsReady() (false for other n or when memory
  // is short).
  explicit dsp_real_prime_transform(uint32_t n);
  ~dsp_real_prime_transform();
  dsp_real_prime_transform(const dsp_real_prime_transform&) = delete;
  dsp_real_prime_transform& operator=(const dsp_real_prime_transform&) = delete;

  bool IsReady() const { return plan_ != nullptr; }
  // The convolution's length (a product of 2, 3 and 5 from n - 2 on).
  uint32_t GetConvolutionLength() const;

  // As dsp_real_chirp_z's: the transform of the real samples in[0..available)
  // (missing ones taken as 0) into out[0..n); in and out may be one block.
  void Forward(const complex_t* in, uint32_t available, complex_t* out);
  void Forward(const double* in, uint32_t available, complex_t* out);
  // The mean modulus of the inverse transform of a mirrored spectrum x even
  // gains; only bins 0..n/2 are read.
  double MeanInverseModulus(const complex_t* spectrum, const double* gain);

 private:
  struct Plan;
  template <typename Sample>
  void ForwardOf(Sample sample, uint32_t available, complex_t* out);
  void Correlate();
  uint32_t points_ = 0;
  std::unique_ptr<Plan> plan_;
};
