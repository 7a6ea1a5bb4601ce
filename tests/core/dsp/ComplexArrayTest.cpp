/*
 * Checks that ComplexArray keeps element order while used as a ring: appending, popping from the
 * front, wrapping, growing, resizing, copying and slicing. It also checks that At grows the array
 * and that FillRamp and the loaders fill it. The ComplexOps functions are then tested on small
 * hand-computed inputs: multiplication with padding, sums, means, deviation, extremes, resampling
 * and moving averages, including empty, single-element and out-of-range cases.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/dsp/ComplexOps.h"

namespace {

ComplexArray Reals(const std::vector<double>& values) {
  ComplexArray a;
  a.LoadDoubles(values.data(), static_cast<uint32_t>(values.size()));
  return a;
}

// Takes the array by value and reads it with At; each index is below the count, so nothing grows.
std::vector<double> RealParts(ComplexArray a) {
  std::vector<double> out;
  for (uint32_t i = 0; i < a.GetCount(); ++i) out.push_back(a.At(i).re);
  return out;
}

TEST(ComplexArray, RingUseKeepsOrderThroughPositionalReadsSlicesAndCopies) {
  ComplexArray a;
  // After 120 appends and 100 pops, 20 elements remain. The next 110 appends first reuse the freed
  // slots and then grow the store, leaving 130 elements.
  for (int i = 0; i < 120; ++i) a.Append({double(i), -double(i)});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.PopFront().re, i);
  for (int i = 120; i < 230; ++i) a.Append({double(i), -double(i)});  // wraps, then grows
  ASSERT_EQ(a.GetCount(), 130u);
  ComplexArray copy(a);
  // Slices are half-open: (5, 8) gives indices 5, 6 and 7, which hold 105 to 107.
  ComplexArray part = a.Slice(5, 8);
  for (uint32_t i = 0; i < 130; ++i) {
    ASSERT_EQ(a.Get(i).re, 100 + i);
    ASSERT_EQ(copy.At(i).re, 100 + i);
    ASSERT_EQ(copy.At(i).im, -(100.0 + i));
  }
  EXPECT_EQ(RealParts(part), (std::vector<double>{105, 106, 107}));
  EXPECT_EQ(a.Slice(3, 3).GetCount(), 0u);
  // An end past the count (131 > 130) gives an empty slice rather than a clamped one.
  EXPECT_EQ(a.Slice(0, 131).GetCount(), 0u);
  ComplexArray empty;
  // Popping an empty array gives a zero value; an array that never stored anything has no data
  // pointer.
  EXPECT_EQ(empty.PopFront().re, 0);
  EXPECT_EQ(empty.Data(), nullptr);
}

TEST(ComplexArray, AtGrowsTheCountAndFillRampAccumulates) {
  ComplexArray a;
  // The arguments are start index, count, first value and step: 1, 3, 5.
  a.FillRamp(0, 3, 1, 2);
  EXPECT_EQ(RealParts(a), (std::vector<double>{1, 3, 5}));
  // At past the count grows the array, here from 3 to 6, and zero-fills indices 3 and 4.
  a.At(5) = {9, 9};
  EXPECT_EQ(a.GetCount(), 6u);
  EXPECT_EQ(RealParts(a), (std::vector<double>{1, 3, 5, 0, 0, 9}));
  // Writes indices 4 to 7 as 0.5 + 0.25k, replacing index 4 and growing the count to 8.
  a.FillRamp(4, 4, 0.5, 0.25);
  EXPECT_EQ(RealParts(a), (std::vector<double>{1, 3, 5, 0, 0.5, 0.75, 1.0, 1.25}));
  float floats[] = {1.5f, -2.5f};
  // Loading replaces the whole contents: the count drops from 8 to 2 and the imaginary parts are
  // zero.
  a.LoadFloats(floats, 2);
  EXPECT_EQ(RealParts(a), (std::vector<double>{1.5, -2.5}));
  EXPECT_EQ(a.At(1).im, 0);
}

// An array sized once (a spectrum) takes no room beyond its elements, and
// still grows and works as a ring from there.
TEST(ComplexArray, AnEmptyArraySizedHoldsJustItsElementsAndStillGrowsAndWraps) {
  ComplexArray a;
  a.Resize(1000);
  ASSERT_EQ(a.GetCount(), 1000u);
  // Sizing an empty array leaves at most two spare slots, however large the size asked for.
  EXPECT_LE(a.GetStore().capacity(), 1002u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(a.Get(i).re, 0) << i;
  for (uint32_t i = 0; i < 1000; ++i) a.At(i) = {double(i), 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.PopFront().re, i);
  // With 990 elements left after 10 pops, 15 appends wrap into the freed slots and then grow,
  // ending with 10 to 1014 in order.
  for (int i = 1000; i < 1015; ++i) a.Append({double(i), 0});  // wraps, then grows
  ASSERT_EQ(a.GetCount(), 1005u);
  for (uint32_t i = 0; i < 1005; ++i) ASSERT_EQ(a.Get(i).re, 10 + i) << i;
  // Growing with Resize keeps the order and zero-fills the new tail.
  a.Resize(1200);
  EXPECT_EQ(a.Get(1004).re, 1014);
  EXPECT_EQ(a.Get(1199).re, 0);
}

TEST(ComplexOps, MultiplyPadsTheShorterOperandInPlace) {
  ComplexArray a = Reals({1, 2, 3, 4});
  ComplexArray b;
  for (int i = 0; i < 6; ++i) b.Append({0, 1});  // times i
  // Both the result and a take the longer length, 6. Products 0 to 3 are (k+1)·i, and the padded
  // zeros give 0 at indices 4 and 5.
  ComplexArray p = dsp_multiply(a, b);
  ASSERT_EQ(p.GetCount(), 6u);
  EXPECT_EQ(a.GetCount(), 6u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.At(i).re, 0);
    EXPECT_EQ(p.At(i).im, i + 1.0);
  }
  EXPECT_EQ(p.At(4).re, 0);
  EXPECT_EQ(p.At(5).im, 0);
  ComplexArray c = Reals({2});
  ComplexArray d = Reals({3, 4});
  // c is padded to {2, 0} first, so the products are 2·3 and 0·4.
  dsp_multiply_in_place(c, d);
  EXPECT_EQ(RealParts(c), (std::vector<double>{6, 0}));
}

TEST(ComplexOps, StatisticsAndExtremes) {
  ComplexArray a = Reals({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_DOUBLE_EQ(dsp_sum(a).re, 40);
  EXPECT_DOUBLE_EQ(dsp_mean(a).re, 5);
  // Deviations 3, 1, 1, 1, 0, 0, 2, 4 square to a sum of 32, and 32 / 8 = 4 gives 2: the divisor
  // is the count.
  EXPECT_DOUBLE_EQ(dsp_standard_deviation(a), 2);
  ComplexArray z;
  z.Append({3, 4});
  z.Append({0, -1});
  EXPECT_DOUBLE_EQ(dsp_magnitude(z).At(0).re, 5);
  // Magnitudes are 5 and 1, so the mean is 3.
  EXPECT_DOUBLE_EQ(dsp_mean_magnitude(z), 3);
  ComplexArray ties;
  ties.Append({1, 5});
  ties.Append({1, 7});
  ties.Append({3, 0});
  // Among equal real parts the first element wins: {1, 5} rather than {1, 7}.
  EXPECT_EQ(dsp_min_real(ties).im, 5);
  EXPECT_EQ(dsp_max_real(ties).re, 3);
  ComplexArray empty;
  // An empty array gives the DBL_MAX sentinels, a NaN mean (0 / 0) and a zero sum.
  EXPECT_EQ(dsp_min_real(empty).re, DBL_MAX);
  EXPECT_EQ(dsp_max_real(empty).re, -DBL_MAX);
  EXPECT_TRUE(std::isnan(dsp_mean(empty).re));
  EXPECT_EQ(dsp_sum(empty).re, 0);
}

TEST(ComplexOps, ResampleInterpolatesAndKeepsTheEnds) {
  ComplexArray ramp = Reals({0, 1, 2, 3, 4});
  // Five points become nine over the same span, so each step is 0.5.
  ComplexArray up = dsp_resample(ramp, 9);  // a straight line stays straight
  ASSERT_EQ(up.GetCount(), 9u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_NEAR(up.At(i).re, 0.5 * i, 1e-12);
  ComplexArray curve = Reals({0, 1, 4, 9, 16, 25});
  ComplexArray fine = dsp_resample(curve, 11);
  ASSERT_EQ(fine.GetCount(), 11u);
  EXPECT_NEAR(fine.At(0).re, 0, 1e-12);
  // With 11 outputs over 6 inputs, output 3 sits at x = 3 × 5 / 10 = 1.5, and 1.5² = 2.25.
  EXPECT_NEAR(fine.At(3).re, 2.25, 1e-12);  // Catmull-Rom reproduces x^2 between inner points
  EXPECT_NEAR(fine.At(10).re, 25, 1e-12);
  ComplexArray down = dsp_resample(curve, 4);
  EXPECT_EQ(down.GetCount(), 4u);
  EXPECT_NEAR(down.At(3).re, 25, 1e-9);
  // A single output is the mean: (0 + 1 + 4 + 9 + 16 + 25) / 6 = 55 / 6.
  EXPECT_DOUBLE_EQ(dsp_resample(curve, 1).At(0).re, 55.0 / 6);
  EXPECT_EQ(dsp_resample(curve, 0).GetCount(), 0u);
  ComplexArray none;
  // An empty input resampled gives zeros, and a single value is repeated.
  EXPECT_EQ(RealParts(dsp_resample(none, 3)), (std::vector<double>{0, 0, 0}));
  ComplexArray one = Reals({7});
  EXPECT_EQ(RealParts(dsp_resample(one, 3)), (std::vector<double>{7, 7, 7}));
}

TEST(ComplexOps, MovingAverage) {
  ComplexArray a = Reals({0, 1, 4, 9, 16, 25});
  ComplexArray even = dsp_moving_average(a, 2);
  // Width 2 averages a[j] and a[j+1], so (0 + 1) / 2 = 0.5. The last element has no neighbour and
  // stays 25.
  EXPECT_EQ(RealParts(even), (std::vector<double>{0.5, 2.5, 6.5, 13.5, 20.5, 25}));
  // An odd width: element j of the centre averages a[j] to a[j + 2].
  ComplexArray b = Reals({0, 1, 4, 9, 16, 25, 36, 49});
  const std::vector<double> odd = RealParts(dsp_moving_average(b, 3));
  // For example, element 1 is (1 + 4 + 9) / 3 = 14 / 3, and element 0 at the edge is (0 + 1) / 2.
  const std::vector<double> expected = {0.5, 14.0 / 3, 29.0 / 3, 50.0 / 3, 77.0 / 3, 31.5, 42.5, 49};
  ASSERT_EQ(odd.size(), expected.size());
  for (size_t i = 0; i < odd.size(); ++i) EXPECT_NEAR(odd[i], expected[i], 1e-12) << i;
  ComplexArray flat = Reals(std::vector<double>(50, 3.0));
  // A constant signal must stay constant at every width, edges included.
  for (int w : {1, 2, 3, 10, 11}) {
    ComplexArray smooth = dsp_moving_average(flat, w);
    for (uint32_t i = 0; i < 50; ++i) ASSERT_DOUBLE_EQ(smooth.At(i).re, 3.0) << "width " << w;
  }
  // Widths that do not fit are narrowed instead of reading past the ends.
  for (int w : {-3, 0, 5, 6, 100}) {
    ComplexArray shortOne = Reals({1, 2, 3, 4});
    EXPECT_EQ(dsp_moving_average(shortOne, w).GetCount(), 4u) << w;
  }
  ComplexArray single = Reals({5});
  EXPECT_EQ(RealParts(dsp_moving_average(single, 4)), (std::vector<double>{5}));
  ComplexArray empty;
  EXPECT_EQ(dsp_moving_average(empty, 3).GetCount(), 0u);
}

}  // namespace
