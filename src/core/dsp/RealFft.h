// The forward transform of real samples through a complex transform of half
// their count (the even samples as real parts, the odd ones as imaginary
// parts, then one pass that separates the two): the same spectrum as
// dsp_fft_to gives for samples with zero imaginary parts, for about half the
// work. Used where many windows of a recorded channel are transformed one
// after another. An odd length takes the full complex transform.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/dsp/Fft.h"

class dsp_real_fft {
 public:
  // For n points (use a fast length, dsp_fft_length). Check IsReady(): it is
  // false for n = 0 or when memory is short.
  explicit dsp_real_fft(uint32_t n);
  ~dsp_real_fft();
  dsp_real_fft(const dsp_real_fft&) = delete;
  dsp_real_fft& operator=(const dsp_real_fft&) = delete;

  bool IsReady() const { return ready_; }
  uint32_t GetPoints() const { return points_; }

  // The transform of the real parts of input's first n elements (missing
  // ones taken as 0; imaginary parts ignored) into output's first n. Output
  // must already hold n elements and may be the input array. False, and
  // output untouched, when not ready or when output is too short. Allocates
  // nothing.
  bool Transform(ComplexArray& input, ComplexArray& output);

 private:
  struct Half;
  uint32_t points_ = 0;
  bool ready_ = false;
  std::unique_ptr<Half> half_;  // even lengths
  dsp_fft_config_ptr full_;     // odd lengths
  ComplexArray fullScratch_;    // odd lengths: the real parts, imaginary zero
};
