// Forward and inverse FFTs of complex arrays (KISS FFT in double precision).
// A configuration is made once per length and reused: the transforms into an
// existing array allocate nothing, so they can run at every epoch end on a
// device thread. A configuration serves one thread at a time.
//
// Every length costs O(n log n): KISS FFT is fast for the factors 2, 3, 4 and
// 5 but takes O(n p) for each larger prime factor p, so a length whose large
// factors would cost more than a detour goes through Bluestein's chirp-z
// transform, a convolution done with KISS FFT at a fast length of about 2n.
// Both give the exact transform (up to rounding).
#pragma once

#include <cstdint>
#include <memory>

#include "core/dsp/ComplexArray.h"

// The smallest length not below n that KISS FFT handles fast: a product of
// 2, 3, 5, 7 and 11 that is not itself a power of 3, 5, 7 or 11 (9 gives 10,
// 25 gives 28, 1000 gives 1000, 1023 gives 1024). 0 and 1 give 1.
uint32_t dsp_fft_length(uint32_t n);

// The smallest product of 2, 3 and 5 not below `least` (1 for 1): the
// length of a chirp-z convolution. 0 gives 0.
uint64_t dsp_smooth_length(uint64_t least);

struct dsp_fft_config_t;

// A configuration for n points; null for n = 0 or when memory is short.
// Release it with dsp_fft_config_free (or hold it in a dsp_fft_config_ptr).
dsp_fft_config_t* dsp_fft_config_create(uint32_t n);
dsp_fft_config_t* dsp_inverse_fft_config_create(uint32_t n);
// KISS FFT at length n whatever its factors (the path every length took
// before the chirp-z detour; benchmarks compare the two).
dsp_fft_config_t* dsp_fft_config_create_plain(uint32_t n, bool inverse);
// True when a configuration of n points takes the chirp-z detour.
bool dsp_fft_uses_chirp_z(uint32_t n);
// The modelled time of one transform of n points by KISS FFT directly, and
// by the path a configuration takes (ns on a desktop core; only the ratios
// count): what the choices between ways of working compare.
double dsp_fft_direct_nanos(uint64_t n);
double dsp_fft_nanos(uint32_t n);
void dsp_fft_config_free(dsp_fft_config_t* config);
uint32_t dsp_fft_config_points(const dsp_fft_config_t* config);
bool dsp_fft_config_is_inverse(const dsp_fft_config_t* config);

struct dsp_fft_config_deleter {
  void operator()(dsp_fft_config_t* config) const { dsp_fft_config_free(config); }
};
using dsp_fft_config_ptr = std::unique_ptr<dsp_fft_config_t, dsp_fft_config_deleter>;

// A copy of `input` (grown to N elements if shorter) whose first N elements
// hold the forward transform of input's first N (missing ones taken as 0).
// Without a forward configuration: a plain copy.
ComplexArray dsp_fft(ComplexArray& input, dsp_fft_config_t* config);

// Forward transform of input's first N elements into output's first N (an
// input shorter than N counts as padded with zeros; input and output may be
// the same array). Output must already hold N elements; its count is not
// changed. False, and output untouched, without a forward configuration or
// when output is too short.
bool dsp_fft_to(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config);

// The same with an inverse configuration; the N results are divided by N.
bool dsp_inverse_fft_to(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config);
