// A time stamp: whole seconds since 1970 (UTC) and a fraction of a second.
#pragma once

#include <cstddef>
#include <cstdint>

class cpHighTime {
 public:
  cpHighTime() = default;
  cpHighTime(int64_t seconds, double fraction) : seconds_(seconds), fraction_(fraction) {}
  explicit cpHighTime(double seconds) { *this = seconds; }
  cpHighTime(const cpHighTime&) = default;
  cpHighTime& operator=(const cpHighTime&) = default;
  cpHighTime& operator=(double seconds);

  // The wall clock, at millisecond resolution.
  static cpHighTime Now();
  void SetToNow() { *this = Now(); }

  int64_t GetSeconds() const { return seconds_; }
  double GetFraction() const { return fraction_; }
  void SetFraction(double x);
  double ToDouble() const { return static_cast<double>(seconds_) + fraction_; }

  void SetMilliseconds(int64_t ms);
  int64_t ToMilliseconds() const;

  cpHighTime operator+(const cpHighTime& other) const;
  cpHighTime operator+(double seconds) const;
  cpHighTime& operator+=(const cpHighTime& other) { return *this = *this + other; }
  cpHighTime& operator+=(double seconds) { return *this = *this + seconds; }
  cpHighTime& operator-=(const cpHighTime& other);
  friend cpHighTime operator-(const cpHighTime& left, const cpHighTime& right);

  bool operator<(const cpHighTime& o) const {
    return seconds_ != o.seconds_ ? seconds_ < o.seconds_ : fraction_ < o.fraction_;
  }
  bool operator>(const cpHighTime& o) const {
    return seconds_ != o.seconds_ ? seconds_ > o.seconds_ : fraction_ > o.fraction_;
  }
  bool operator<=(const cpHighTime& o) const {
    return seconds_ != o.seconds_ ? seconds_ < o.seconds_ : fraction_ <= o.fraction_;
  }
  bool operator>=(const cpHighTime& o) const {
    return seconds_ != o.seconds_ ? seconds_ > o.seconds_ : fraction_ >= o.fraction_;
  }

  // Seconds with a three-decimal fraction ("5.250"); the buffer holds 1024 characters.
  void Format(char* buffer) const;
  // strftime of the seconds as local time; returns the characters written, 0 on failure.
  int FormatLocal(char* buffer, int size, const char* format) const;
  // The same as UTC, and as UTC shifted by hours (+1 more with dst); buffers of 1024.
  int FormatUTC(char* buffer, const char* format) const;
  int FormatWithOffset(int hours, bool dst, const char* format, char* buffer) const;

 private:
  int64_t seconds_ = 0;
  double fraction_ = 0.0;
};

cpHighTime operator-(const cpHighTime& left, const cpHighTime& right);

// Whether a time read from a file can be used as one: whole seconds within
// about 35,000 years of 1970 and a fraction in [0, 1). Times outside would
// overflow the arithmetic of those who add to them.
inline bool IsUsableTime(const cpHighTime& time) {
  constexpr int64_t kLimit = int64_t{1} << 40;
  return time.GetSeconds() >= -kLimit && time.GetSeconds() <= kLimit && time.GetFraction() >= 0.0 &&
         time.GetFraction() < 1.0;
}

// a - b in seconds, as a double; no integer overflow whatever the stamps
// (times read from files may hold any value).
inline double SecondsBetween(const cpHighTime& a, const cpHighTime& b) {
  return (static_cast<double>(a.GetSeconds()) - static_cast<double>(b.GetSeconds())) +
         (a.GetFraction() - b.GetFraction());
}
