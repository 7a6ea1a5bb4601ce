// Element-wise arithmetic, statistics, resampling and smoothing over complex
// arrays. An empty array is a valid argument everywhere.
#pragma once

#include <cstdint>

#include "core/dsp/ComplexArray.h"

// Element-wise complex products. When the counts differ the shorter operand
// is first extended in place with zeros to the longer's count.
ComplexArray dsp_multiply(ComplexArray& a, ComplexArray& b);
// a := a x b (same padding); returns a.
ComplexArray& dsp_multiply_in_place(ComplexArray& a, ComplexArray& b);

// (|z|, 0) for each element.
ComplexArray dsp_magnitude(ComplexArray& a);
// Into an array of the same count, without allocating when `out` already holds it.
void dsp_magnitude_to(ComplexArray& a, ComplexArray& out);

// The complex sum; (0, 0) when empty.
complex_t dsp_sum(ComplexArray& a);
// The complex mean; (NaN, NaN) when empty.
complex_t dsp_mean(ComplexArray& a);
// Mean of the moduli |z| without a temporary array (NaN when empty).
double dsp_mean_magnitude(ComplexArray& a);
// Population standard deviation for real data: the square root of the real
// part of the mean complex square of (a[i] - mean). NaN when empty.
double dsp_standard_deviation(ComplexArray& a);

// The element with the smallest (largest) real part; the first of equals.
// Empty arrays give (DBL_MAX, DBL_MAX) and (-DBL_MAX, -DBL_MAX).
complex_t dsp_min_real(ComplexArray& a);
complex_t dsp_max_real(ComplexArray& a);

// n elements interpolated over a's range: linear next to the ends,
// Catmull-Rom (cubic Hermite with finite-difference tangents) inside.
// n = 0 or an empty a gives n zeros; n = 1 gives a's mean.
ComplexArray dsp_resample(ComplexArray& a, uint32_t n);

// Moving average of width w over a (same count). The first and last elements
// average the pairs around them (see the implementation). A width below 1
// counts as 1; a width too wide for the array is narrowed to the widest that
// fits; a single element is copied.
ComplexArray dsp_moving_average(ComplexArray& a, int32_t width);
