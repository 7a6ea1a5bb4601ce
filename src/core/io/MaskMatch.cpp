/*
 * Tests whole-text wildcard matches in one left-to-right pass that remembers only the latest star
 * as its back-track point.
 */
#include "core/io/MaskMatch.h"

bool MatchesMask(const std::string& text, const std::string& mask) {
  // Greedy walk with one back-track point: the last "*" seen.
  size_t t = 0, m = 0;
  size_t starMask = std::string::npos, starText = 0;
  while (t < text.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == text[t])) {
      ++t;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starText = t;
    } else if (starMask != std::string::npos) {
      m = starMask + 1;
      // After a star, a mismatch makes the star swallow one more character; "a*c" on "abbc"
      // retries at t=2, then t=3, where "c" matches.
      t = ++starText;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}
