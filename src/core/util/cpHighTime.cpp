#include "core/util/cpHighTime.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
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

}  // namespace

cpHighTime& cpHighTime::operator=(double seconds) {
  double whole = seconds > 0 ? std::floor(seconds) : std::ceil(seconds);
  seconds_ = static_cast<int64_t>(whole);
  fraction_ = seconds - whole;
  return *this;
}

cpHighTime cpHighTime::Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // Millisecond resolution, as the rest of the system expects.
  return cpHighTime(static_cast<int64_t>(tv.tv_sec), static_cast<double>(tv.tv_usec / 1000) / 1000.0);
}

void cpHighTime::SetFraction(double x) { fraction_ = x - std::floor(x); }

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
  return seconds_ * 1000 + static_cast<int64_t>(rounded);
}

cpHighTime cpHighTime::operator+(const cpHighTime& other) const {
  double sum = fraction_ + other.fraction_;
  double whole = std::floor(sum);
  return cpHighTime(seconds_ + other.seconds_ + static_cast<int64_t>(whole), sum - whole);
}

cpHighTime cpHighTime::operator+(double seconds) const {
  double w1 = std::floor(seconds);
  double sum = fraction_ + (seconds - w1);
  double w2 = std::floor(sum);
  return cpHighTime(seconds_ + static_cast<int64_t>(w1) + static_cast<int64_t>(w2), sum - w2);
}

cpHighTime operator-(const cpHighTime& left, const cpHighTime& right) {
  int64_t seconds = left.seconds_ - right.seconds_;
  double fraction = left.fraction_ - right.fraction_;
  while (fraction < 0) {
    seconds -= 1;
    fraction += 1;
  }
  while (fraction > 1) {
    seconds += 1;
    fraction -= 1;
  }
  return cpHighTime(seconds, fraction);
}

cpHighTime& cpHighTime::operator-=(const cpHighTime& other) { return *this = *this - other; }

void cpHighTime::Format(char* buffer) const {
  // Rounded to whole milliseconds first, so that a fraction near 1 carries into
  // the seconds and a negative time prints as one signed number (-1.500, not -2.500).
  int64_t totalMs = seconds_ * 1000 + static_cast<int64_t>(std::llround(fraction_ * 1000.0));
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
  int64_t shifted = seconds_ + static_cast<int64_t>(hours) * 3600 + (dst ? 3600 : 0);
  return FormatCalendar(shifted, false, buffer, kFormatBufferSize, format);
}
