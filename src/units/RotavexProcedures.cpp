/*
 * Reads a unit's settings, stand-alone schedule and motor through its waited queries, sets its
 * direction, and sends a week's schedule and reads it back. Each function only calls the unit's
 * public operations, and every query's outcome also writes the unit's Held record, which
 * HeldDirection and SetRotavexDirection read. Nothing is retried: a failed query leaves its value
 * unset or ends the loop it is in.
 */
#include "units/RotavexProcedures.h"

#include <functional>

#include "core/pod/PodCancel.h"
#include "units/Rotavex.h"

// Each value is set only when its own query answered kPodOk; a failure leaves it unset and the
// next query is still asked.
RotavexMotorReading ReadRotavexMotor(Rotavex& unit) {
  RotavexMotorReading reading;
  uint16_t value = 0;
  if (unit.GetMotorSpeed(&value) == kPodOk) reading.speed = value;
  uint16_t base = 0, random = 0;
  if (unit.GetReverseParams(&base, &random) == kPodOk) {
    reading.reverseBase = base;
    reading.reverseRandom = random;
  }
  if (unit.GetMotorState(&value) == kPodOk) reading.motorState = value;
  unit.GetFirmwareVersion(&reading.major, &reading.minor, &reading.build);
  return reading;
}

// Days are read in order and reading stops at the first failure, so the count is the days read: 3
// means days 0 to 2 hold rows and day 3 failed.
int ReadRotavexSchedule(Rotavex& unit, DaySchedule* schedule) {
  int day = 0;
  while (day < kScheduleDays && unit.GetDaySchedule(static_cast<uint8_t>(day), &(*schedule)[day]) == kPodOk) ++day;
  return day;
}

RotavexSettingsReading ReadRotavexSettings(Rotavex& unit, const std::function<void(const std::string&)>& progress) {
  using Direction = RotavexSettingsReading::Direction;
  RotavexSettingsReading reading;
  progress("Reading the motor direction");
  bool randomReverse = false;
  if (unit.GetRandomReverse(&randomReverse) == kPodOk) {
    uint16_t direction = 0;
    // Random reverse on gives kAuto without asking the direction; otherwise 1 is clockwise and any
    // other value counterclockwise, and an unread random reverse leaves the direction unset.
    if (randomReverse)
      reading.direction = Direction::kAuto;
    else if (unit.GetMotorDirection(&direction) == kPodOk)
      reading.direction = direction == 1 ? Direction::kClockwise : Direction::kCounterClockwise;
  }
  progress("Reading the mode");
  uint8_t mode = 0;
  if (unit.GetMode(&mode) == kPodOk) reading.mode = mode;
  progress("Reading the stand-alone schedule");
  reading.scheduleDays = ReadRotavexSchedule(unit, &reading.schedule);
  progress("Reading the motor");
  reading.motor = ReadRotavexMotor(unit);
  return reading;
}

// Unlike the reading above, only 0 and 1 map to a direction; any other value, or random reverse
// not yet known, gives kUnknown.
RotavexSettingsReading::Direction HeldDirection(const Rotavex::Held& held) {
  using Direction = RotavexSettingsReading::Direction;
  if (!held.randomReverse) return Direction::kUnknown;
  if (*held.randomReverse) return Direction::kAuto;
  if (held.direction == 1) return Direction::kClockwise;
  if (held.direction == 0) return Direction::kCounterClockwise;
  return Direction::kUnknown;
}

bool SetRotavexDirection(Rotavex& unit, RotavexSettingsReading::Direction wanted) {
  using Direction = RotavexSettingsReading::Direction;
  if (wanted == Direction::kAuto) return unit.SetRandomReverse(true) == kPodOk;
  // Its result is not checked: the outcome is judged from the record at the end.
  unit.SetRandomReverse(false);
  // Asked back: the record holds what the unit answered.
  unit.GetRandomReverse(nullptr);
  const PodResult set = unit.SetMotorDirection(wanted == Direction::kClockwise ? 1 : 0);
  // Needs both kPodOk and the record agreeing: a record still showing random reverse on gives
  // kAuto, so this returns false.
  return set == kPodOk && HeldDirection(unit.GetHeld()) == wanted;
}

RotavexReadBack ReadBackRotavex(Rotavex& unit, bool motorState) {
  RotavexReadBack back;
  back.asked = motorState ? RotavexReadBack::kReadings : RotavexReadBack::kMotorState;
  uint16_t value = 0, random = 0;
  uint8_t mode = 0;
  bool reverse = false;
  const std::function<bool()> readings[RotavexReadBack::kReadings] = {
      [&] { return unit.GetMotorSpeed(&value) == kPodOk; },
      [&] { return unit.GetMode(&mode) == kPodOk; },
      [&] { return unit.GetReverseParams(&value, &random) == kPodOk; },
      [&] {
        // With random reverse on, the direction is not asked and the reading counts as answered.
        return unit.GetRandomReverse(&reverse) == kPodOk && (reverse || unit.GetMotorDirection(&value) == kPodOk);
      },
      [&] { return unit.GetMotorState(&value) == kPodOk; },
  };
  while (back.read < back.asked && readings[back.read]()) ++back.read;
  return back;
}

RotavexScheduleSent SendRotavexSchedule(Rotavex& unit, const DaySchedule& schedule, int pauseMs,
                                        const std::function<void(int day)>& progress) {
  RotavexScheduleSent sent;
  for (int day = 0; day < kScheduleDays; ++day) {
    progress(day);
    const PodResult result = unit.SetDaySchedule(static_cast<uint8_t>(day), schedule[day]);
    // A time-out or a cancel leaves the outcome unknown; any other failure goes to notTaken.
    if (result == kPodTimeout || result == kPodCancelled)
      sent.notAnswered.push_back(day);
    else if (result != kPodOk)
      sent.notTaken.push_back(day);
    // The pause follows every day, failed or not, the last included.
    PodPause(pauseMs);
  }
  return sent;
}

RotavexScheduleReadBack ReadBackRotavexSchedule(Rotavex& unit, const std::vector<int>& days,
                                                const DaySchedule& schedule) {
  RotavexScheduleReadBack read;
  for (int day : days) {
    Rotavex::ScheduleRow row{};
    // A day out of range or a failed read ends the read-back with complete false; later days are
    // not looked at.
    if (day < 0 || day >= kScheduleDays || unit.GetDaySchedule(static_cast<uint8_t>(day), &row) != kPodOk) {
      read.complete = false;
      break;
    }
    (row == schedule[day] ? read.held : read.notHeld).push_back(day);
  }
  return read;
}
