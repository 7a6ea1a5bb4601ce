/*
 * Implements arithmetic, statistics, resampling and smoothing over ComplexArray contents, reading
 * through Data() pointers after a count check. Binary operations first zero-extend the shorter of
 * the caller's arrays, so they change their inputs. Reductions return NaN or a sentinel on an
 * empty array. dsp_resample interpolates linearly next to the ends and with cubic Hermite segments
 * inside. dsp_moving_average writes head, centre and tail regions in that order.
 */
#include "core/dsp/ComplexOps.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

complex_t Add(complex_t a, complex_t b) { return {a.re + b.re, a.im + b.im}; }
complex_t Sub(complex_t a, complex_t b) { return {a.re - b.re, a.im - b.im}; }
complex_t Scale(complex_t a, double s) { return {a.re * s, a.im * s}; }
complex_t Times(complex_t a, complex_t b) { return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im}; }
double Modulus(complex_t a) { return std::sqrt(a.re * a.re + a.im * a.im); }

// This changes the caller's arrays: after a multiply, both inputs have the longer count.
void PadToSameCount(ComplexArray& a, ComplexArray& b) {
  if (a.GetCount() < b.GetCount()) a.Resize(b.GetCount());
  if (b.GetCount() < a.GetCount()) b.Resize(a.GetCount());
}

// Mean of a[first..last] (inclusive).
complex_t RangeMean(const complex_t* a, uint32_t first, uint32_t last) {
  complex_t sum{0, 0};
  for (uint32_t i = first; i <= last; ++i) sum = Add(sum, a[i]);
  // Bounds are inclusive, so first 0 and last 3 divide the sum of four elements by 4.
  return Scale(sum, 1.0 / static_cast<double>(last - first + 1));
}

// The widest width the head and tail rules can serve for n elements: an even
// width needs n >= w + 2, an odd one n >= w + 1.
int32_t FittingWidth(int32_t w, uint32_t n) {
  // For example, w = 5 with n = 5 fails because 5 + 1 > 5, and 4 fails because 4 + 2 > 5. The
  // result is 3, since 3 + 1 <= 5. Width 1 is the floor.
  if (w < 1) w = 1;
  while (w > 1 && static_cast<uint64_t>(w) + ((w % 2 == 0) ? 2u : 1u) > n) --w;
  return w;
}

}  // namespace

ComplexArray dsp_multiply(ComplexArray& a, ComplexArray& b) {
  PadToSameCount(a, b);
  ComplexArray product;
  const uint32_t n = a.GetCount();
  product.Resize(n);
  const complex_t* x = a.Data();
  const complex_t* y = b.Data();
  complex_t* out = product.Data();
  // When n = 0 every Data() is null, but the loop then reads none of them.
  for (uint32_t i = 0; i < n; ++i) out[i] = Times(x[i], y[i]);
  return product;
}

ComplexArray& dsp_multiply_in_place(ComplexArray& a, ComplexArray& b) {
  PadToSameCount(a, b);
  const uint32_t n = a.GetCount();
  complex_t* x = a.Data();
  const complex_t* y = b.Data();
  for (uint32_t i = 0; i < n; ++i) x[i] = Times(x[i], y[i]);
  return a;
}

void dsp_magnitude_to(ComplexArray& a, ComplexArray& out) {
  const uint32_t n = a.GetCount();
  // The output is resized only when its count differs, so a reused buffer is not reallocated.
  if (out.GetCount() != n) out.Resize(n);
  const complex_t* x = a.Data();
  complex_t* y = out.Data();
  for (uint32_t i = 0; i < n; ++i) y[i] = {Modulus(x[i]), 0.0};
}

ComplexArray dsp_magnitude(ComplexArray& a) {
  ComplexArray out;
  dsp_magnitude_to(a, out);
  return out;
}

complex_t dsp_sum(ComplexArray& a) {
  complex_t sum{0, 0};
  const complex_t* x = a.Data();
  for (uint32_t i = 0; i < a.GetCount(); ++i) sum = Add(sum, x[i]);
  return sum;
}

complex_t dsp_mean(ComplexArray& a) {
  const uint32_t n = a.GetCount();
  if (n == 0) return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  return Scale(dsp_sum(a), 1.0 / static_cast<double>(n));
}

double dsp_mean_magnitude(ComplexArray& a) {
  const uint32_t n = a.GetCount();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  const complex_t* x = a.Data();
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += Modulus(x[i]);
  return sum / static_cast<double>(n);
}

double dsp_standard_deviation(ComplexArray& a) {
  const uint32_t n = a.GetCount();
  if (n == 0) return std::numeric_limits<double>::quiet_NaN();
  const complex_t m = dsp_mean(a);
  const complex_t* x = a.Data();
  complex_t sum{0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    const complex_t d = Sub(x[i], m);
    sum = Add(sum, Times(d, d));
  }
  // The sum is divided by n, which gives the population form.
  return std::sqrt(sum.re / static_cast<double>(n));
}

complex_t dsp_min_real(ComplexArray& a) {
  // The sentinel loses to any finite real part. NaN comparisons are false, so a NaN element is
  // never picked.
  complex_t best{DBL_MAX, DBL_MAX};
  const complex_t* x = a.Data();
  for (uint32_t i = 0; i < a.GetCount(); ++i)
    if (x[i].re < best.re) best = x[i];
  return best;
}

complex_t dsp_max_real(ComplexArray& a) {
  complex_t best{-DBL_MAX, -DBL_MAX};
  const complex_t* x = a.Data();
  for (uint32_t i = 0; i < a.GetCount(); ++i)
    if (x[i].re > best.re) best = x[i];
  return best;
}

ComplexArray dsp_resample(ComplexArray& a, uint32_t n) {
  const uint32_t count = a.GetCount();
  ComplexArray out;
  if (n == 0 || count == 0) {
    out.Resize(n);
    return out;
  }
  // When the count already matches, the result is a copy of `a`.
  if (n == count) return a;
  if (count == 1) {
    const complex_t only = a.Get(0);
    for (uint32_t i = 0; i < n; ++i) out.Append(only);
    return out;
  }
  if (n == 1) {
    out.Append(dsp_mean(a));
    return out;
  }
  out.GetStore().reserve(n);
  const complex_t* p = a.Data();
  // step = (count - 1) / (n - 1). With count 5 and n 9, x runs 0, 0.5, ..., 3.5, giving eight
  // values, and the final Append of p[4] makes nine. The count check stops one extra x that
  // rounding could add.
  const double last = static_cast<double>(count - 1);
  const double step = last / static_cast<double>(n - 1);
  for (double x = 0; x < last && out.GetCount() < n; x += step) {
    const uint32_t i = static_cast<uint32_t>(std::floor(x));
    const double u = x - static_cast<double>(i);
    // The cubic needs p[i - 1] and p[i + 2], which exist only when i >= 1 and i + 2 < count.
    if (i == 0 || i + 2 >= count) {
      const complex_t next = i + 1 < count ? p[i + 1] : p[i];
      out.Append(Add(Scale(p[i], 1 - u), Scale(next, u)));
    } else {
      // The tangents are central differences: (p[i+1] - p[i-1]) / 2 and (p[i+2] - p[i]) / 2.
      const complex_t m1 = Scale(Add(Sub(p[i], p[i - 1]), Sub(p[i + 1], p[i])), 0.5);
      const complex_t m2 = Scale(Add(Sub(p[i + 1], p[i]), Sub(p[i + 2], p[i + 1])), 0.5);
      const double u2 = u * u;
      const double u3 = u2 * u;
      // These are the Hermite basis weights h00, h10, h01 and h11 at u.
      out.Append(Add(Add(Scale(p[i], 2 * u3 - 3 * u2 + 1), Scale(m1, u3 - 2 * u2 + u)),
                     Add(Scale(p[i + 1], 3 * u2 - 2 * u3), Scale(m2, u3 - u2))));
    }
  }
  if (out.GetCount() < n) out.Append(p[count - 1]);
  return out;
}

ComplexArray dsp_moving_average(ComplexArray& a, int32_t width) {
  const uint32_t n = a.GetCount();
  ComplexArray out;
  if (n == 0) return out;
  // A single element is returned as a copy.
  if (n == 1) return a;
  const int32_t w = FittingWidth(width, n);
  const uint32_t uw = static_cast<uint32_t>(w);
  out.Resize(n);
  const complex_t* x = a.Data();
  complex_t* y = out.Data();
  // Head: element m averages a[0..2m+1].
  for (uint32_t m = 0; m < (uw + 1) / 2; ++m) y[m] = RangeMean(x, 0, 2 * m + 1);
  // Centre: a running sum over the last w elements, written floor((w+1)/2)
  // places back.
  complex_t sum{0, 0};
  // The window is primed with a[0..w-1] before it starts to slide.
  for (uint32_t i = 0; i < uw; ++i) sum = Add(sum, x[i]);
  const double inverse = 1.0 / static_cast<double>(w);
  for (uint32_t d = uw; d < n; ++d) {
    // Each step drops the oldest element and adds x[d]. With w = 3, the window x[d-2..d] lands at
    // y[d-2].
    sum = Add(Sub(sum, x[d - uw]), x[d]);
    y[d - (uw + 1) / 2] = Scale(sum, inverse);
  }
  // Tail: element n-2-m averages a[n-2-2m..n-1]; the last is kept.
  for (uint32_t m = 0; m < (uw + 2) / 2; ++m) y[n - 2 - m] = RangeMean(x, n - 2 - 2 * m, n - 1);
  // Only this line writes y[n-1].
  y[n - 1] = x[n - 1];
  return out;
}
