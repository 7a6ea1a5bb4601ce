/*
 * Tests cpHighTime, a time held as whole seconds plus a fraction, through its arithmetic,
 * millisecond conversion, ordering and text forms. Sums and differences floor the seconds and
 * bring the fraction into [0, 1), while the double constructor truncates toward zero and gives the
 * fraction the value's sign. Inputs beyond the int64_t range saturate at its limits, and NaN
 * becomes zero or leaves a sum unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/util/cpHighTime.h"

namespace {

struct Expect {
  int64_t seconds;
  double fraction;
};

void ExpectTime(const cpHighTime& t, Expect e) {
  EXPECT_EQ(t.GetSeconds(), e.seconds);
  // Seconds must match exactly; the fraction is compared within 1e-12 because it comes out of
  // floating-point sums.
  EXPECT_NEAR(t.GetFraction(), e.fraction, 1e-12);
}

TEST(cpHighTimeArithmetic, SumsDifferencesAndConversions) {
  struct Case {
    const char* what;
    cpHighTime value;
    Expect expected;
  } cases[] = {
      {"(5, .25) - (3, .75)", cpHighTime(5, 0.25) - cpHighTime(3, 0.75), {1, 0.5}},
      {"(3, .75) - (5, .25)", cpHighTime(3, 0.75) - cpHighTime(5, 0.25), {-2, 0.5}},
      {"(5, .75) + (1, .5)", cpHighTime(5, 0.75) + cpHighTime(1, 0.5), {7, 0.25}},
      {"(10, .25) + -1.5", cpHighTime(10, 0.25) + -1.5, {8, 0.75}},
      {"double 2.75", cpHighTime(2.75), {2, 0.75}},
      {"double -2.75", cpHighTime(-2.75), {-2, -0.75}},
      {"double 0", cpHighTime(0.0), {0, 0.0}},
      {"double -0.5", cpHighTime(-0.5), {0, -0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For example, (3, .75) - (5, .25) is -1.5 and is held as -2 seconds plus .5, whereas the
    // double -2.75 is held as -2 and -.75.
    ExpectTime(c.value, c.expected);
  }
}

TEST(cpHighTimeArithmetic, MillisecondsRoundUpWithoutFloatingPointNoise) {
  cpHighTime t;
  // -1500 ms is held truncated toward zero, as -1 second and -.5.
  t.SetMilliseconds(-1500);
  ExpectTime(t, {-1, -0.5});
  // Conversion rounds up, so 1000.1 ms gives 1001. Yet 0.1 + 0.2 lies just above 0.3 in binary and
  // must still give 300, not 301, so floating-point noise is not rounded up.
  EXPECT_EQ(cpHighTime(1, 0.0001).ToMilliseconds(), 1001);
  EXPECT_EQ((cpHighTime(0, 0.007) + cpHighTime(0, 0.006)).ToMilliseconds(), 13);
  EXPECT_EQ(cpHighTime(0, 0.1 + 0.2).ToMilliseconds(), 300);
  t.SetMilliseconds(123456789);
  EXPECT_EQ(t.ToMilliseconds(), 123456789);
}

// Times from damaged files reach the arithmetic: every conversion to whole
// seconds is held at the integer's limits, never undefined (the sanitizer
// pass aborts on an undefined conversion).
TEST(cpHighTimeArithmetic, ValuesBeyondTheRangeSaturate) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    cpHighTime value;
    Expect expected;
  } cases[] = {
      {"double 1e38", cpHighTime(1e38), {kMax, 0.0}},
      {"double -1e38", cpHighTime(-1e38), {kMin, 0.0}},
      {"double 2^63", cpHighTime(9223372036854775808.0), {kMax, 0.0}},
      {"double inf", cpHighTime(inf), {kMax, 0.0}},
      {"double NaN", cpHighTime(nan), {0, 0.0}},
      {"1e6 + 1e38", cpHighTime(1000000, 0.5) + 1e38, {kMax, 0.5}},
      {"1e6 + -inf", cpHighTime(1000000, 0.5) + -inf, {kMin, 0.0}},
      {"1e6 + NaN", cpHighTime(1000000, 0.5) + nan, {1000000, 0.5}},
      {"1e6 + 1e-30", cpHighTime(1000000, 0.5) + 1e-30, {1000000, 0.5}},
      {"max + (1, .75)", cpHighTime(kMax, 0.5) + cpHighTime(1, 0.75), {kMax, 0.25}},
      {"min - (1, 0)", cpHighTime(kMin, 0.0) - cpHighTime(1, 0.0), {kMin, 0.0}},
      {"max - min", cpHighTime(kMax, 0.0) - cpHighTime(kMin, 0.0), {kMax, 0.0}},
      {"fraction 1e300 carried", cpHighTime(5, 0.0) - cpHighTime(0, -1e300), {kMax, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectTime(c.value, c.expected);
  }
  // ToMilliseconds saturates as well, although kMax seconds is far beyond what kMax milliseconds
  // can hold.
  EXPECT_EQ(cpHighTime(kMax, 0.5).ToMilliseconds(), kMax);
  EXPECT_EQ(cpHighTime(kMin, 0.0).ToMilliseconds(), kMin);
  char text[1024];
  cpHighTime(kMin, 0.0).Format(text);
  // The expected text is the saturated millisecond count kMin with a point before its last three
  // digits.
  EXPECT_STREQ(text, "-9223372036854775.808");
}

TEST(cpHighTimeArithmetic, OrderingBySecondsThenFraction) {
  EXPECT_TRUE(cpHighTime(5, 0.5) < cpHighTime(6, 0));
  EXPECT_TRUE(cpHighTime(5, 0.5) <= cpHighTime(5, 0.5));
  EXPECT_FALSE(cpHighTime(5, 0.5) < cpHighTime(5, 0.5));
  EXPECT_TRUE(cpHighTime(-1, 0.9) < cpHighTime(0, 0.0));
  EXPECT_TRUE(cpHighTime(5, 0.6) >= cpHighTime(5, 0.5));
}

TEST(cpHighTimeFormat, SignedAndNearWholeTimes) {
  struct Case {
    cpHighTime value;
    const char* text;
  } cases[] = {
      {cpHighTime(5, 0.25), "5.250"},   {cpHighTime(5, 0.9996), "6.000"}, {cpHighTime(-2, 0.5), "-1.500"},
      {cpHighTime(-1, -0.5), "-1.500"}, {cpHighTime(0, -0.25), "-0.250"}, {cpHighTime(0, -0.0001), "0.000"},
      {cpHighTime(0, 0), "0.000"},
  };
  for (const auto& c : cases) {
    char buffer[1024];
    // The expected texts follow the millisecond count rounded up: (5, .9996) is 5999.6 ms, which
    // gives 6000 and prints as 6.000, and -0.1 ms rounds to 0.000, with no minus sign.
    c.value.Format(buffer);
    EXPECT_STREQ(buffer, c.text);
  }
}

TEST(cpHighTimeFormat, CalendarFormsAndFailures) {
  // FormatLocal below reads TZ, so setting UTC here makes its hour match the UTC one.
  setenv("TZ", "UTC", 1);
  tzset();
  char buffer[1024];
  cpHighTime t(1268834709, 0.0);  // 2010-03-17 14:05:09 UTC
  ASSERT_GT(t.FormatUTC(buffer, "%Y-%m-%d %H:%M:%S"), 0);
  EXPECT_STREQ(buffer, "2010-03-17 14:05:09");
  // An offset of -5 hours turns 14:05 into 09:05, and the true flag adds an hour of daylight time,
  // giving 10:05.
  ASSERT_GT(t.FormatWithOffset(-5, true, "%H:%M", buffer), 0);
  EXPECT_STREQ(buffer, "10:05");
  ASSERT_GT(t.FormatLocal(buffer, sizeof buffer, "%H"), 0);
  EXPECT_STREQ(buffer, "14");

  // A time no calendar can hold: "Error", but only where the buffer is large enough.
  cpHighTime huge(INT64_MAX / 2, 0.0);
  EXPECT_EQ(huge.FormatUTC(buffer, "%Y"), 0);
  EXPECT_STREQ(buffer, "Error");
  char small[5] = {'x', 'x', 'x', 'x', '\0'};
  // "Error" and its terminator need six bytes, so a five-byte buffer is left as it was.
  EXPECT_EQ(huge.FormatLocal(small, 5, "%Y"), 0);
  EXPECT_STREQ(small, "xxxx");
}

}  // namespace
