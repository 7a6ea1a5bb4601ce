/*
 * Keeps a sliding window of the five latest strengths and reports the window's maximum, its gauge
 * and grade, and whether the grade differs from the last call's.
 */
#include "devices/rf/RfSignalHistory.h"

#include <algorithm>

RfSignalHistory::Shown RfSignalHistory::Add(uint8_t value) {
  std::rotate(values_.begin(), values_.begin() + 1, values_.end());
  values_.back() = value;
  Shown shown;
  shown.maximum = *std::max_element(values_.begin(), values_.end());
  shown.gauge = GaugeOf(shown.maximum);
  shown.grade = GradeOf(shown.maximum);
  // The stored grade starts at 0, so a first value below 85 reports a change.
  shown.gradeChanged = shown.grade != grade_;
  grade_ = shown.grade;
  return shown;
}
