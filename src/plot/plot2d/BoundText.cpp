/*
 * Cleans the text typed into a bound box, reads it as a double, and checks a pair of bounds before
 * they are used.
 */
#include "plot/plot2d/BoundText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string FilterBoundText(const std::string& text) {
  std::string kept;
  bool point = false, exponent = false, exponentMinus = false;
  // For example "a-1.2.3e-4-" keeps "-1.23e-4": the letter, the second point and the trailing '-'
  // are dropped.
  for (char c : text) {
    if (c == '-') {
      if (kept.empty()) {
        kept += c;
      } else if (exponent && !exponentMinus) {
        kept += c;
        exponentMinus = true;
      }
    } else if (c >= '0' && c <= '9') {
      kept += c;
    } else if (c == '.') {
      if (!point) kept += c;
      point = true;
    } else if (c == 'e' || c == 'E') {
      kept += c;
      exponent = true;
    }
  }
  return kept;
}

double ParseBoundText(const std::string& text) {
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large reads as infinite, too small as (nearly) zero: what strtod
    // makes of the same digits.
    return std::strtod(std::string(text.data(), result.ptr).c_str(), nullptr);
  }
  // Text with no numeric prefix, such as "-" or "e5", reads as 0.
  if (result.ec != std::errc()) return 0;
  return value;
}

BoundCheck CheckBounds(double lower, double upper) {
  // A NaN bound, or -1e308 and 1e308 whose span overflows, is OutOfRange before the order of the
  // bounds is checked.
  if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(upper - lower)) return BoundCheck::OutOfRange;
  if (!(upper > lower)) return BoundCheck::Reversed;
  return BoundCheck::Ok;
}
