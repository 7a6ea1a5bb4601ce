#include "core/util/cpHighTime.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <sys/time.h>

namespace {

constexpr int kFormatBufferSize = 1024;

// Converts with localtime_r or gmtime_r and formats; "Error" on a failed conversion.
int FormatCalendar(int64_t seconds, bool local, char* buffer, int size, const char* format) {
  std::tm parts{};
  time_t t = static_cast<time_t>(seconds);
  bool ok = local ? localtime_r(&t, &parts) != nullptr : gmtime_r(&t, &parts) != nullptr;
  if (!ok) {
    if (size > 5) std::memcpy(buffer, "Error", 6);
    return 0;
  }
  if (size <= 0) return 0;
    // The format is the caller's by design (the log, file names, read-outs).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return static_cast<int>(std::strftime(buffer, static_cast<size_t>(size), format, &parts));
#pragma GCC diagnostic pop
}

// Whole seconds as an integer, held at the integer's limits (0 for NaN):
// times come from files and users, and converting a double beyond the range
// would be undefined.
int64_t SaturatedWhole(double whole) {
  constexpr double kTop = 9223372036854775808.0;  // 2^63
  if (std::isnan(whole)) return 0;
  if (whole >= kTop) return std::numeric_limits<int64_t>::max();
  if (whole < -kTop) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(whole);
}

int64_t SaturatedSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t SaturatedDifference(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t SaturatedProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// A fraction in [0, 1) and the whole seconds it carries; NaN and infinities
// carry nothing.
double SplitFraction(double fraction, int64_t* carry) {
  if (!std::isfinite(fraction)) {
    *carry = 0;
    return 0.0;
  }
  const double whole = std::floor(fraction);
  *carry = SaturatedWhole(whole);
  const double rest = fraction - whole;
  return rest < 1.0 ? rest : 0.0;
}

}  // namespace

cpHighTime& cpHighTime::operator=(double seconds) {
  if (!std::isfinite(seconds)) {
    seconds_ = std::isnan(seconds) ? 0 : SaturatedWhole(seconds);
    fraction_ = 0.0;
    return *this;
  }
  double whole = seconds > 0 ? std::floor(seconds) : std::ceil(seconds);
  seconds_ = SaturatedWhole(whole);
  fraction_ = seconds - whole;
  return *this;
}

cpHighTime cpHighTime::Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // Millisecond resolution, as the rest of the system expects.
  return cpHighTime(static_cast<int64_t>(tv.tv_sec), static_cast<double>(tv.tv_usec / 1000) / 1000.0);
}

void cpHighTime::SetFraction(double x) { fraction_ = std::isfinite(x) ? x - std::floor(x) : 0.0; }

void cpHighTime::SetMilliseconds(int64_t ms) {
  seconds_ = ms / 1000;
  fraction_ = static_cast<double>(ms % 1000) / 1000.0;
}

int64_t cpHighTime::ToMilliseconds() const {
  // Rounded up, but floating-point noise below a millionth of a millisecond
  // must not add a whole millisecond (0.013 s is 13 ms, not 14).
  double ms = fraction_ * 1000.0;
  double nearest = std::round(ms);
  double rounded = std::fabs(ms - nearest) < 1e-6 ? nearest : std::ceil(ms);
  return SaturatedSum(SaturatedProduct(seconds_, 1000), SaturatedWhole(rounded));
}

cpHighTime cpHighTime::operator+(const cpHighTime& other) const {
  int64_t carry = 0;
  const double fraction = SplitFraction(fraction_ + other.fraction_, &carry);
  return cpHighTime(SaturatedSum(SaturatedSum(seconds_, other.seconds_), carry), fraction);
}

cpHighTime cpHighTime::operator+(double seconds) const {
  if (std::isnan(seconds)) return *this;
  if (std::isinf(seconds)) return cpHighTime(SaturatedWhole(seconds), 0.0);
  const double w1 = std::floor(seconds);
  int64_t carry = 0;
  const double fraction = SplitFraction(fraction_ + (seconds - w1), &carry);
  return cpHighTime(SaturatedSum(SaturatedSum(seconds_, SaturatedWhole(w1)), carry), fraction);
}

cpHighTime operator-(const cpHighTime& left, const cpHighTime& right) {
  int64_t carry = 0;
  const double fraction = SplitFraction(left.fraction_ - right.fraction_, &carry);
  return cpHighTime(SaturatedSum(SaturatedDifference(left.seconds_, right.seconds_), carry), fraction);
}

cpHighTime& cpHighTime::operator-=(const cpHighTime& other) { return *this = *this - other; }

void cpHighTime::Format(char* buffer) const {
  // Rounded to whole milliseconds first, so that a fraction near 1 carries into
  // the seconds and a negative time prints as one signed number (-1.500, not -2.500).
  const double ms = std::isfinite(fraction_) ? std::round(fraction_ * 1000.0) : 0.0;
  int64_t totalMs = SaturatedSum(SaturatedProduct(seconds_, 1000), SaturatedWhole(ms));
  bool negative = totalMs < 0;
  uint64_t magnitude = negative ? static_cast<uint64_t>(-(totalMs + 1)) + 1 : static_cast<uint64_t>(totalMs);
  std::snprintf(buffer, kFormatBufferSize, "%s%" PRIu64 ".%03u", negative ? "-" : "", magnitude / 1000,
                static_cast<unsigned>(magnitude % 1000));
}

int cpHighTime::FormatLocal(char* buffer, int size, const char* format) const {
  return FormatCalendar(seconds_, true, buffer, size, format);
}

int cpHighTime::FormatUTC(char* buffer, const char* format) const {
  return FormatCalendar(seconds_, false, buffer, kFormatBufferSize, format);
}

int cpHighTime::FormatWithOffset(int hours, bool dst, const char* format, char* buffer) const {
  int64_t shifted = SaturatedSum(seconds_, static_cast<int64_t>(hours) * 3600 + (dst ? 3600 : 0));
  return FormatCalendar(shifted, false, buffer, kFormatBufferSize, format);
}
