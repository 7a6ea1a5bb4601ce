// What the receiver's signal-strength page shows for one stream: the
// largest of the last five strengths reported, a bar of 0-64 above 64 and a
// colour grade (0 green: 85 or more, 1 yellow: 75-84, 2 red: below 75).
// One thread adds values (the receiver's packet thread); the results go to
// the window on the GUI thread.
#pragma once

#include <array>
#include <cstdint>

class RfSignalHistory {
 public:
  struct Shown {
    int maximum = 0;  // of the last five values
    int gauge = 0;    // 0-64
    int grade = 0;    // 0 green, 1 yellow, 2 red
    bool gradeChanged = false;
  };

  // Drops the oldest value, keeps this one and says what to show.
  Shown Add(uint8_t value);

  static int GradeOf(int maximum) { return maximum < 75 ? 2 : (maximum < 85 ? 1 : 0); }
  static int GaugeOf(int maximum) { return maximum < 64 ? 0 : (maximum > 128 ? 64 : maximum - 64); }

 private:
  std::array<uint8_t, 5> values_{};
  int grade_ = 0;
};
